#pragma once

#include "common.pb.h"

#include <QString>

namespace Zelvorin {

// The controller's software version and its boards' build texts.
struct SystemVersion
{
    Version kmcSoftware;
    QString kmcFpgaBuild;
    QString kmcCpldBuild;
    QString kmmCpldBuild;
};

} // namespace Zelvorin
