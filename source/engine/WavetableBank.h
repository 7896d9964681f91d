#pragma once

// Stand-in: the counted reference on the process-wide wavetable bank, and the wavetable record
// that sample slots own. The bank itself (tables, builder thread, lookups) replaces this.

#include <vector>

namespace ag
{

struct Wavetable
{
    std::vector<float> data; // 32 frames x 8 levels x 2049 samples
};

class BankRef
{
public:
    BankRef();
    ~BankRef();

    BankRef (const BankRef&) = delete;
    BankRef& operator= (const BankRef&) = delete;
};

} // namespace ag
