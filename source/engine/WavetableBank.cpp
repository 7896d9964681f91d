#include "WavetableBank.h"

namespace ag
{

BankRef::BankRef() = default;
BankRef::~BankRef() = default;

} // namespace ag
