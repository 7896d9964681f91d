#pragma once

// Stand-in: the per-instance undo/redo and compare history. It records nothing yet; the history
// work replaces it with the real listener, stacks and compare slots.

class AmbergroveProcessor;

namespace ag
{

class GroveHistory
{
public:
    explicit GroveHistory (AmbergroveProcessor& owner);

private:
    AmbergroveProcessor& processor;
};

} // namespace ag
