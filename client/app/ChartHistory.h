#pragma once

namespace Zelvorin {

// How far back the status model keeps its series, and so how much time a chart shows.
inline constexpr int ChartHistorySeconds = 30;

} // namespace Zelvorin
