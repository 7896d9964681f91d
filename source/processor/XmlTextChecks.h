#pragma once

// Checks made on XML text from outside (host state blocks, preset files, the link file) before
// the framework's parser sees it, for input on which the parser itself misbehaves. Nothing the
// instrument or the maker's other plug-ins write is refused: their files start with the XML
// declaration, escape every other '<' and end with a closing tag.
//
// Pure functions on UTF-8 bytes (the text ends at its first zero byte); any thread.

namespace ag
{

// True when the text holds a processing instruction ("<?") anywhere but as the XML declaration
// at its start. The parser loops forever on one that is followed by text inside an element:
// "<PARAMS><?x?>a</PARAMS>" hangs the thread that parses it.
bool hasStrayProcessingInstruction (const char* utf8Text);

// True when the text ends inside a hexadecimal character reference ("...&#x" and up to eight hex
// digits, then the end). The parser steps over the end of the text there and reads on past it.
bool endsInsideCharacterReference (const char* utf8Text);

// True when the text holds an over-long UTF-8 form (a lead byte C0 or C1, or E0 or F0 followed by
// a byte that makes the form over-long). The framework takes "C0 80" for valid UTF-8 but decodes
// it as a zero character, and a string holding one miscounts its own length: copying a part of
// it writes past the end of the copy. (ag::readUtf8, in engine/Utf8Text.h, tells the forms
// apart.)
bool hasOverlongUtf8 (const char* utf8Text);

// The text can be handed to the framework's parser: none of the above.
bool isSafeForXmlParser (const char* utf8Text);

} // namespace ag
