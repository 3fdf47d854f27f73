// Composite layouts: a front scheme for the first blocks of the device and a
// FlashFX Pro 4.1 part (scheme 210) behind it, both built by ID through the
// registry in the aligned buffer pool after the composite, each with its own
// geometry. The composite forwards the algorithm's calls to the part that owns
// the block, shifting block numbers by the front size F.
//
//   0 .. E - 1            front part (E = F, or F + the data offset's blocks)
//   E ..                  FlashFX part: part block = composite block - F
//                         (minus the offset's blocks for data blocks), its
//                         answers + F
//   F + Q - 2, F + Q - 1  the FlashFX BMP blocks (Q = the part's program count)
//
// The FlashFX part reaches the host through a view that turns the block
// numbers of its block-list changes into composite numbers, so that the blocks
// it switches are the composite blocks it owns.
//
// Destroying the composite destroys both parts and leaves the pool as it was.
#pragma once

#include "bbm/BadBlockMgr.h"
#include "bbm/RenumberedBlockListApi.h"

// A member sets its fields by name.
struct CompositeMember {
    const char* class_name = nullptr;     // debug lines
    uint32_t front_id = 0;                // the front scheme's ID
    const char* front_missing = nullptr;  // error text when the front part is missing
    // The front part receives every bad block (true) or those below F only.
    bool front_takes_every_bad_block = false;
};

class BBMgr_FlashFxComposite : public BadBlockMgr {
public:
    static constexpr uint32_t FX41_ID = 210;

    BBMgr_FlashFxComposite(const CompositeMember& member, const BB_SCHEME_PARAMS& p);

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) override;
    void NewDevicesNotify() override;
    int ReportBadBlock(uint16_t socket_mask, uint32_t block) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_FlashFxComposite() override;

    BadBlockMgr* m_front_bbm_p = nullptr;
    BadBlockMgr* m_fx41_bbm_p = nullptr;
    uint32_t m_front_blocks = 0;      // F
    uint32_t m_tail_reserved = 0;     // blocks at the device end kept for the front part
    uint32_t m_data_offset_blks = 0;  // image blocks of the data offset before the FlashFX data

protected:
    // Reads F and the member's other layout values.
    virtual void ReadLayoutSettings() = 0;
    // The first block at which translation is refused.
    virtual uint32_t TranslateLimit() const = 0;

    // Builds scheme `id` with the composite's values, the given block counts and host interface.
    BadBlockMgr* BuildPart(uint32_t id, uint32_t dev_blocks, uint32_t img_blocks, FlashProgAPI* api);
    uint32_t FxBmpBlock() const;  // the first BMP block, composite numbering
    bool IsFxBmpBlock(uint32_t block) const { return block - FxBmpBlock() < 2; }
    // The FlashFX part's block of composite block `block` (not a front block).
    uint32_t FxPartBlock(uint32_t block) const;

    const CompositeMember& m_member;

private:
    // The FlashFX part's block numbers in the composite's numbering.
    class FxNumbering final : public PartBlockNumbering {
    public:
        explicit FxNumbering(const BBMgr_FlashFxComposite& composite) : m_composite(composite) {}
        uint32_t CompositeBlock(uint32_t part_block) const override;

    private:
        const BBMgr_FlashFxComposite& m_composite;
    };

    FxNumbering m_fx_numbering{*this};
    RenumberedBlockListApi m_fx_api{m_flashapi_p, m_fx_numbering};
};
