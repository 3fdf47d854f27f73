// BBMgr_MultiPartition: the shared mechanism of the multi-partition schemes.
//
// The image is cut into partitions whose place on the device numbered host
// settings give ("<family> N Start", "... End", "... Length", in device
// blocks): partition n spans device blocks Start..End and holds Length image
// blocks. On every socket the image blocks of a partition are laid onto the
// good blocks of that partition in order (logical block numbers are device
// block numbers), and a socket whose partition has more bad blocks than
// Size - Length is failed. The blocks that hold no data are taken out of the
// host's program list.
//
// A scheme built on this class chooses its setting family, layout rules,
// program-list edits and special-mark template, states in its record how it
// translates and words the reserve line, and overrides the small steps it
// does differently (MapPartition, the reserve check). This class registers
// no scheme and prints no destructor line of its own.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "bbm/families/BBMgr_Qualcomm.h"
#include "bbm/BlockMaps.h"
#include "bbm/BBMarkTemplate.h"

// One numbered family of partition settings: "<prefix> N Start", "<prefix> N
// End" and "<prefix> N Length", N counting from first_number.
struct PartitionFamily {
    const char* prefix;      // e.g. "QMP Partition"
    uint32_t first_number;   // 1: "QMP Partition 1 Start" is partition 0
};

// What a multi-partition scheme sets apart from the others. A scheme (or an
// intermediate base) that differs declares its own kSchemeRecord from its
// base's and sets those fields by name (see the scheme files); one that
// declares none takes its base's. Registration (ConstructIn) hands it to the
// constructor.
struct MultiPartitionRecord {
    // How the reserve line names the socket.
    enum SocketWording : uint8_t {
        ON_SKT,  // "Not enough blocks in partition %d on SKT %d \n"
        ON_DUT,  // "Not enough blocks in partition %d on DUT%d \n"
    };
    // The translation never hands out an unmapped entry, and a power-up whose
    // reserve failures leave no socket ends.
    bool strict_mapping = false;
    SocketWording reserve_socket = ON_SKT;

    // A scheme's record from its base's, each field set by name:
    //   kSchemeRecord = Base::kSchemeRecord.Strict().OnDut();
    constexpr MultiPartitionRecord Strict() const {
        MultiPartitionRecord record = *this;
        record.strict_mapping = true;
        return record;
    }
    constexpr MultiPartitionRecord OnDut() const {
        MultiPartitionRecord record = *this;
        record.reserve_socket = ON_DUT;
        return record;
    }
};

class BBMgr_MultiPartition : public BBMgr_Qualcomm {
public:
    static constexpr uint32_t MAX_PARTITIONS = 32;
    static constexpr uint32_t UNUSED = 0xFFFFFFFF;  // a Start of all ones: partition not used
    // The record of a scheme that states none of its own.
    static constexpr MultiPartitionRecord kSchemeRecord{};

    BBMgr_MultiPartition(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                         uint32_t page_size, uint32_t spare_size, FlashProgAPI* flash_api, uint8_t data_width,
                         uint32_t die_start, uint32_t die_img_start, uint32_t die_end, uint32_t die_img_end,
                         uint32_t whole_max_size, uint32_t bb_mark_offset, const MultiPartitionRecord& record)
        : BBMgr_Qualcomm(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flash_api,
                         data_width, die_start, die_img_start, die_end, die_img_end, whole_max_size, bb_mark_offset),
          m_record(record) {}

    // phys[i] := DUT i's map entry (all ones: not mapped; with strict_mapping
    // BlockMaps::TranslateChecked instead).
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    using BBMgr_Skip::BlockNumTranslate;
    uint32_t NumBlocksProgGet() override;  // every device block; the program list chooses
    // The base socket rules; when they leave the job going, the maps (with
    // strict_mapping, a reserve failure that leaves no socket ends it too).
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;
    ~BBMgr_MultiPartition() override;

    bool IsPartitionUsed(uint32_t n) const { return n < m_part_count && m_part_start[n] != UNUSED; }
    // Rebuilds the four maps from the bad-block lists, partition by partition.
    // True when a reserve failure was answered with "no socket left".
    bool MapBlocks();

    uint32_t m_part_count = 0;                    // partitions of the layout
    uint32_t m_part_start[MAX_PARTITIONS] = {};   // first device block; UNUSED: partition not used
    uint32_t m_part_end[MAX_PARTITIONS] = {};     // last device block
    uint32_t m_part_length[MAX_PARTITIONS] = {};  // image blocks of the partition
    uint32_t m_part_size[MAX_PARTITIONS] = {};    // End - Start + 1
    uint32_t m_part_bad_cnt[MAX_SOCKET_NUM][MAX_PARTITIONS] = {};  // listed bad blocks inside the partition
    uint32_t m_gap_blocks[MAX_PARTITIONS] = {};   // blocks SwitchOffGapBlocks took out for the partition
    BBMarkTemplate m_special_bbmark;
    BlockMaps m_maps{*this};

protected:
    const MultiPartitionRecord m_record;

    // How SwitchOffGapBlocks edits the program list.
    struct GapRules {
        bool commit_each_step = true;      // BlockEnableCommit after every partition's step
        bool keep_tail_of_last = false;    // the blocks after the last partition's data stay on
    };

    // How CheckPartitionLayout judges the used partitions.
    enum LayoutRule {
        ANY_USED,           // used partitions anywhere, in ascending order
        ANY_ORDER,          // used partitions anywhere, in any order, no two sharing a block
        SOME_USED,          // as ANY_USED, at least one
        LEADING_PARTITIONS  // used partitions first, at least one
    };

    // The layout step of the QMP-style schemes: the base Initialize, the
    // `count` partitions of the family, the layout check (by default a
    // leading layout), the gap blocks and the maps. The template is the caller's.
    void InitializeQmpLayout(const PartitionFamily& family, uint32_t count, const GapRules& gaps,
                             LayoutRule rule = LEADING_PARTITIONS);

    // Reads the `count` partitions of a family (each member required, Start,
    // End, Length in turn); an End that is not all ones and not on the
    // device is error 553 "Partition End Address exceeds device size.".
    void ReadPartitions(const PartitionFamily& family, uint32_t count);
    void ReadPartitionSettings(const PartitionFamily& family, uint32_t n, uint32_t& start, uint32_t& end,
                               uint32_t& length);
    void SetPartition(uint32_t n, uint32_t start, uint32_t end, uint32_t length);
    // Name of a member of the family read last, e.g. "QMP Partition 3 Start".
    void PartitionSettingName(uint32_t n, const char* member, char* name, size_t size) const;

    // What CheckPartitionLayout does with a partition whose Length is above its size.
    enum LengthRule {
        REFUSE_LONG_DATA,    // refused at set-up
        FAIL_AT_POWER_UP     // accepted: the reserve check fails every socket at power-up
    };

    // Refuses, before anything is switched, a layout whose used partitions
    // end beyond the device, run backwards, hold more data than blocks
    // (unless `lengths` says otherwise) or overlap (or, but with ANY_ORDER,
    // are not ascending: 553 "Partition overlap."; ANY_ORDER names the two
    // partitions that share blocks); LEADING_PARTITIONS also refuses a used
    // partition behind an unused one and a layout without any.
    void CheckPartitionLayout(LayoutRule rule, LengthRule lengths = REFUSE_LONG_DATA);
    // The QMP start and length rules of each used partition (553 "Partition
    // Start Address is invalid value.", "Partition Length is invalid value."),
    // then CheckPartitionLayout(ANY_ORDER): these layouts map and program
    // each partition on its own, so any order of disjoint partitions serves.
    void CheckStartAndLength();

    // Program-list edits (host list BLOCK_PROGRAM).
    void SwitchOffProgram(uint32_t block);
    // Switches off `count` blocks just below `top`, highest first.
    void SwitchOffProgramBelow(uint32_t top, uint32_t count);
    // From the last partition down to the first: the blocks after the last
    // partition's data, the blocks below each used partition down to the
    // previous used one's data, and after the last used partition's data
    // everything up to the device end. Needs a checked layout with at least
    // one used partition (SOME_USED or LEADING_PARTITIONS).
    void SwitchOffGapBlocks(const GapRules& rules);
    // Every block off, then each used partition's data blocks on.
    void KeepOnlyDataBlocks(bool commit);
    // Every block outside the used partitions' data (image blocks Start +
    // shift .. Start + shift + Length - 1) off; the data blocks keep the
    // host's setting. No commit.
    void SwitchOffAllButData(uint32_t shift);

    // The template builders of BBMarkTemplate.h over m_special_bbmark.
    using QmpMarkRules = ::QmpMarkRules;
    void BuildQmpMarkTemplate(uint32_t entries, const QmpMarkRules& rules = QmpMarkRules()) {
        ::BuildQmpMarkTemplate(m_special_bbmark, *this, entries, rules);
    }
    void BuildFixedMarkTemplate(uint32_t entries, std::initializer_list<uint32_t> positions, uint32_t bytes = 0) {
        ::BuildFixedMarkTemplate(m_special_bbmark, *this, entries, positions, bytes);
    }
    void CreateMarkTemplate(uint32_t entries, uint32_t bytes = 0) {
        m_special_bbmark.CreateEnded(m_flashapi_p, entries, bytes);
    }
    void CheckMarkPosition(uint32_t position, const char* setting_name) const {
        m_special_bbmark.CheckSettingPosition(position, setting_name);
    }

    // Counts DUT `dut`'s bad blocks inside partition n and fails the socket
    // (event-log line, SocketFailSet READ) when they leave too few blocks for
    // the data; the mapping goes on. True when the host answers that no
    // socket is left.
    virtual bool CheckPartitionReserve(int dut, uint32_t n);
    // Fails DUT `dut` with the reserve line of partition n (index from 0, the
    // socket as the record words it); true when the host answers that no
    // socket is left.
    bool FailShortPartition(int dut, uint32_t n);
    // The DUT's listed bad blocks inside partition n.
    virtual uint32_t BadBlocksInPartition(int dut, uint32_t n) const;
    // A DUT's map before its partitions are walked: every entry unmapped.
    virtual void ResetMap(int dut);
    // Maps partition n's logical blocks Start..End onto the DUT's good blocks
    // of the partition; none runs past End.
    virtual void MapPartition(int dut, uint32_t n);
    // The DUT's block of `logical` as the skip walk from its partition's
    // Start gives it, also past End where MapPartition leaves the block
    // unmapped; other blocks as the map has them.
    uint32_t UnboundedPartitionTarget(int dut, uint32_t logical) const;

    // Called with the error's text just before a layout check refuses
    // partition n (a scheme that logs the detail first); nothing by default.
    virtual void LayoutRefused(uint32_t n, const char* message) { (void)n, (void)message; }

private:
    // 553 naming both when used partition n shares a block with a used one below it.
    void RefuseSharedBlocks(uint32_t n);

    const PartitionFamily* m_family = nullptr;
};
