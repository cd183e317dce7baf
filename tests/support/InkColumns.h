#pragma once

#include <QImage>
#include <QPair>
#include <QRgb>
#include <QVector>

#include <algorithm>

namespace Zelvorin::Testing {

// First and last row of `ink` in each column of an image; {-1, -1} where a column holds none.
using InkRuns = QVector<QPair<int, int>>;

inline InkRuns inkRuns(const QImage& image, QRgb ink)
{
    InkRuns out(image.width(), {-1, -1});
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if ((image.pixel(x, y) | 0xff000000u) == (ink | 0xff000000u)) {
                if (out[x].first < 0)
                    out[x].first = y;
                out[x].second = y;
            }
    return out;
}

// The rows inked in a column and its two neighbours: where a steep step crosses from one
// column to the next, two ways of drawing the same line split it a little differently.
inline QPair<int, int> inkAround(const InkRuns& runs, int x)
{
    QPair<int, int> out{-1, -1};
    for (int at = std::max(0, x - 1); at <= std::min(int(runs.size()) - 1, x + 1); ++at) {
        if (runs[at].first < 0)
            continue;
        out.first = out.first < 0 ? runs[at].first : std::min(out.first, runs[at].first);
        out.second = std::max(out.second, runs[at].second);
    }
    return out;
}

// Whether `run` lies within `bounds`, give or take a row.
inline bool inkWithin(QPair<int, int> run, QPair<int, int> bounds)
{
    return bounds.first >= 0 && run.first >= bounds.first - 1 && run.second <= bounds.second + 1;
}

} // namespace Zelvorin::Testing
