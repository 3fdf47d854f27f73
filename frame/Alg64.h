// The 64-bit device descriptions of an algorithm: sector groups and the 64-bit
// parameter record, both NULL unless the 64-bit constructor gave them.
#pragma once

#include "frame/DeviceRecords.h"

class Alg64 {
public:
    Alg64() = default;
    Alg64(DEVSECTORGROUPS* groups, DEVPARMS_64* parms64) : m_dev_sector_groups_p(groups), m_dev_parms64_p(parms64) {}

    virtual DEVSECTORGROUPS* GetDevSectorGroups() { return m_dev_sector_groups_p; }
    virtual DEVPARMS_64* GetDevParms64() { return m_dev_parms64_p; }
    virtual ~Alg64() = default;

protected:
    DEVSECTORGROUPS* m_dev_sector_groups_p = nullptr;
    DEVPARMS_64* m_dev_parms64_p = nullptr;
};
