#pragma once

#include <QImage>
#include <QPair>
#include <QRgb>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace Zelvorin::Testing {

// How much of `ink` a pixel drawn over white holds (0 to 1, as an antialiased line covers it);
// -1 for a pixel that is no mix of the two.
inline double inkShare(QRgb pixel, QRgb ink)
{
    const int channels[3][2] = {{qRed(pixel), qRed(ink)}, {qGreen(pixel), qGreen(ink)}, {qBlue(pixel), qBlue(ink)}};
    int most = 0;
    for (int index = 1; index < 3; ++index)
        if (channels[index][1] < channels[most][1])
            most = index;
    if (channels[most][1] == 255)
        return -1.0;
    const double share = std::clamp((255.0 - channels[most][0]) / (255.0 - channels[most][1]), 0.0, 1.0);
    for (const auto& channel : channels)
        if (std::abs(channel[0] - (255.0 - share * (255.0 - channel[1]))) > 3.0)
            return -1.0;
    return share;
}

// First and last row of `ink` in each column of an image; {-1, -1} where a column holds none.
// With `share` below 1, pixels holding at least that much of it over white count too.
using InkRuns = QVector<QPair<int, int>>;

inline InkRuns inkRuns(const QImage& image, QRgb ink, double share = 1.0)
{
    InkRuns out(image.width(), {-1, -1});
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if ((image.pixel(x, y) | 0xff000000u) == (ink | 0xff000000u)
                || (share < 1.0 && inkShare(image.pixel(x, y), ink) >= share)) {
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
