#include "GroveHistory.h"

namespace ag
{

GroveHistory::GroveHistory (AmbergroveProcessor& owner) : processor (owner) {}

} // namespace ag
