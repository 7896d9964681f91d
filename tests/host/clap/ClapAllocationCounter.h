#pragma once

// Counts heap allocations made on the calling thread while counting is on. The test program
// replaces malloc and its relatives with forwarders to glibc's own allocator, and the plug-in's
// calls resolve to them, so this sees what the plug-in allocates inside process.
// Not built into the leak-checker run, whose sanitizer owns malloc.

namespace duskmoor::clap_host
{

bool allocationCountingAvailable();
void startCountingAllocations();
long stopCountingAllocations();

} // namespace duskmoor::clap_host
