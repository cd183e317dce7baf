#pragma once

// Stamps of the library's build, defined in a source generated on every build so that only that
// one file is compiled again.
namespace Zelvorin::Common::BuildStamp {

// Seven hex digits of the source commit, or "0000000" outside a git checkout.
extern const char commit[];
// "MM-dd-yyyy", universal time.
extern const char date[];
// "hh:mm:ssZ", universal time.
extern const char time[];

} // namespace Zelvorin::Common::BuildStamp
