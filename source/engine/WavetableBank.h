#pragma once

// Stand-in: the counted reference on the process-wide wavetable bank. The bank itself (tables,
// builder thread, lookups) replaces this.

namespace ag
{

class BankRef
{
public:
    BankRef();
    ~BankRef();

    BankRef (const BankRef&) = delete;
    BankRef& operator= (const BankRef&) = delete;
};

} // namespace ag
