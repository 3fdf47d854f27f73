// "Qualcomm Multiple Partition v2.1" (ID 115, also "QMP v2.1 Enhance", ID
// 266): the Qualcomm multi-partition layout with the number of partitions a
// setting ("QMP Max Partitions", settings numbered from 0: "QMP Partition 0
// Start" ..) and an image that may begin with a header of whole blocks ("QMP
// Data Offset", in device words with spare areas). Image block numbers are
// device block numbers plus the header's blocks H: partition n's data, image
// blocks Start + H .. Start + H + Length - 1, goes onto the good blocks of
// device blocks Start .. End. The header and every image block outside the
// shifted data ranges are not programmed. The special-mark template has 64
// entries and judges one configurable position ("BB Mark position").
#pragma once

#include "bbm/families/BBMgr_MultiPartition.h"

class BBMgr_QualcommMPF_21 : public BBMgr_MultiPartition {
public:
    static constexpr uint32_t TEMPLATE_ENTRIES = 64;
    static const PartitionFamily kPartitions;  // "QMP Partition 0 Start" ..

    using BBMgr_MultiPartition::BBMgr_MultiPartition;
    // No unmapped entry is handed out, a reserve failure that leaves no socket
    // ends the power-up, and the reserve line names the socket "DUTn".
    static constexpr MultiPartitionRecord kSchemeRecord = BBMgr_MultiPartition::kSchemeRecord.Strict().OnDut();

    void Initialize() override;
    ~BBMgr_QualcommMPF_21() override;

    uint32_t m_data_offset = 0;       // "QMP Data Offset": device words (with spare areas) before the data
    uint32_t m_data_offset_blks = 0;  // the header's whole blocks

protected:
    // Image blocks Start + H .. End + H onto the good blocks of Start .. End.
    void MapPartition(int dut, uint32_t n) override;
    void ReadPartitionCount();
    void ReadDataOffset();
    // Each used partition's data, shifted by the header, must end on the device.
    void CheckShiftedData();
    void BuildTemplate();
    // The template entry of a "BB Mark position" (a spare byte): on x16
    // devices the word that holds it.
    virtual uint32_t MarkPositionEntry(uint32_t position) const;
};
