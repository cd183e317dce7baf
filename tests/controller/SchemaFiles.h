#pragma once

namespace Zelvorin::Testing {

// The number of schema files whose descriptors are linked in. Calling it keeps every file's
// descriptors in the binary, so the double can serve services the test itself never names.
int schemaFileCount();

} // namespace Zelvorin::Testing
