// The skip layout for large-page devices with an area of blocks that must be
// good (m_req_good_start to m_req_good_start + m_req_good_count - 1): a bad
// block there fails its socket as soon as it is reported and is not listed.
// These schemes also build a mark template, which StdNand does not apply
// (HasSpecialBBmark stays false). A scheme gives its area and its x8 mark
// positions.
#pragma once

#include "bbm/families/BBMgr_Skip.h"
#include "bbm/BBMarkTemplate.h"

class BBMgr_SkipRequiredGood : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    void Initialize() override;
    // Non-zero when the host asked to stop.
    int ReportBadBlock(uint16_t socket_mask, uint32_t block) override;
    uint16_t* GetSpecialBBmark() override { return m_special_bbmark_p.Codes(); }

    uint32_t m_req_good_start = 0;
    uint32_t m_req_good_count = 0;

protected:
    static constexpr uint32_t LARGE_PAGE_SPARE_WORDS = 64;

    // Sets m_req_good_start and m_req_good_count.
    virtual void ReadRequiredGoodArea() = 0;
    // Judges the template's x8 mark positions (x16 devices judge word 0).
    virtual void MarkX8Positions(BBMarkTemplate& marks) = 0;
    // The class name that starts the scheme's debug lines.
    virtual const char* ClassName() const = 0;

private:
    bool InRequiredGoodArea(uint32_t block) const {
        return block >= m_req_good_start && block - m_req_good_start < m_req_good_count;
    }

    BBMarkTemplate m_special_bbmark_p;
};
