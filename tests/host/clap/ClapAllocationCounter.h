#pragma once

// Counts heap allocations made on the calling thread while counting is on, the plug-in's
// included. In a plain build the test program replaces malloc and its relatives with forwarders
// to glibc's own allocator, and the plug-in's calls resolve to them. Under AddressSanitizer the
// heap stays the sanitizer's and its allocation hooks count instead.
// Not built into the leak-checker run, whose sanitizer owns malloc.

namespace duskmoor::clap_host
{

bool allocationCountingAvailable();
void startCountingAllocations();
long stopCountingAllocations();

// Whether this program runs on AddressSanitizer's heap, and whether p is a live block of it.
bool heapIsTheSanitizers();
bool sanitizerOwns (const void* p);

} // namespace duskmoor::clap_host
