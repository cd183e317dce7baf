#pragma once

#include "zelvorin_common_export.h"

#include "Zelvorin/Core/ModuleVersion.h"

namespace Zelvorin::Common {

// This library's version: fixed numbers plus the commit and UTC stamps of its build.
class ZELVORIN_COMMON_EXPORT Version : public Zelvorin::Core::ModuleVersion
{
public:
    Version();
    ~Version() override;
};

} // namespace Zelvorin::Common
