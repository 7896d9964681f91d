#pragma once

// Checks made on XML text from outside (host state blocks, preset files, the link file) before
// the framework's parser sees it, for input that would make the parser itself misbehave.
//
// Pure functions on UTF-8 bytes; any thread.

namespace ag
{

// True when the text holds a processing instruction ("<?") anywhere but as the XML declaration
// at its start. The framework's parser loops forever on one that is followed by text inside an
// element ("<PARAMS><?x?>a</PARAMS>" hangs the thread that parses it), and nothing the
// instrument or the maker's other plug-ins write has one: their files start with the
// declaration and escape every other '<'.
bool hasStrayProcessingInstruction (const char* utf8Text);

} // namespace ag
