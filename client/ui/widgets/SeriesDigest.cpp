/*
 * Condenses a time series into the smallest and largest value of each time slice, so that value
 * ranges and line points can be had without visiting every sample. sync() must run after the
 * series changes and before the queries: it passes new points to add(), or has rebuild() read them
 * all, and the queries then combine whole columns with single points of the same series. Column
 * indices rise along the deque, which the binary searches rely on. A second pair of deques, filled
 * by windowRange() and then by add(), holds the candidates for a moving window's extremes.
 */
#include "ui/widgets/SeriesDigest.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace Zelvorin {

namespace {

using Iterator = QCPGraphDataContainer::const_iterator;

Iterator lowerBound(const QCPGraphDataContainer& data, double key)
{
    return std::lower_bound(data.constBegin(), data.constEnd(), key,
                            [](const QCPGraphData& point, double value) { return point.key < value; });
}

// First point past `key`. With keys 1, 2, 2, 3 and key 2, the two bounds enclose both 2s, which is
// how sync() counts points of equal key. Both need the keys sorted.
Iterator upperBound(const QCPGraphDataContainer& data, double key)
{
    return std::upper_bound(data.constBegin(), data.constEnd(), key,
                            [](double value, const QCPGraphData& point) { return value < point.key; });
}

// While `any` is false, `low` and `high` hold nothing yet, so the first value that is not NaN sets
// both.
void widen(const QCPGraphData& point, bool& any, double& low, double& high)
{
    if (std::isnan(point.value))
        return;
    if (!any || point.value < low)
        low = point.value;
    if (!any || point.value > high)
        high = point.value;
    any = true;
}

} // namespace

// Rounds down rather than towards zero, so columns stay equally wide across key 0: at width 0.5,
// key 1.2 is in column 2 and key -0.1 in column -1.
qint64 SeriesDigest::columnOf(double key) const
{
    return qint64(std::floor(key / columnWidth));
}

// The column width stays, since rebuild() clears after sync() has set it and add() divides by it.
// A known size of 0 makes the next sync() start over.
void SeriesDigest::clear()
{
    columns.clear();
    largest.clear();
    smallest.clear();
    windowKept = false;
    knownSize = 0;
    atLastKey = 0;
}

// An older candidate that the new value equals or beats can never be the extreme again, as it also
// leaves the window first. Values 3, 5, 4 leave 5, 4 in `largest` and 3, 4 in `smallest`.
void SeriesDigest::keep(double key, double value)
{
    if (std::isnan(value))
        return;
    while (!largest.empty() && largest.back().value <= value)
        largest.pop_back();
    largest.push_back({key, value});
    while (!smallest.empty() && smallest.back().value >= value)
        smallest.pop_back();
    smallest.push_back({key, value});
}

bool SeriesDigest::windowRange(const Data& data, double lower, double& low, double& high)
{
    // Only points from the start last asked for are kept: an earlier start reads them anew.
    if (!windowKept || lower < windowStart) {
        largest.clear();
        smallest.clear();
        for (auto it = lowerBound(data, lower); it != data.constEnd(); ++it)
            if (std::isfinite(it->key))
                keep(it->key, it->value);
    }
    windowKept = true;
    windowStart = lower;
    while (!largest.empty() && largest.front().key < lower)
        largest.pop_front();
    while (!smallest.empty() && smallest.front().key < lower)
        smallest.pop_front();
    // Testing one deque is enough: the newest value kept is at the back of both, so they run empty
    // together.
    if (largest.empty())
        return false;
    high = largest.front().value;
    low = smallest.front().value;
    return true;
}

void SeriesDigest::add(double key, double value)
{
    if (!std::isfinite(key))
        return;
    if (windowKept)
        keep(key, value);
    // Points must come in key order, as only the newest column is compared. The column is opened
    // even for a NaN value, with this key as the place of a possible break in the line.
    const qint64 index = columnOf(key);
    if (columns.empty() || columns.back().index != index)
        columns.push_back({index, false, key, 0.0, key, 0.0});
    Column& column = columns.back();
    if (std::isnan(value))
        return;
    if (!column.any || value < column.minValue) {
        column.minKey = key;
        column.minValue = value;
    }
    if (!column.any || value > column.maxValue) {
        column.maxKey = key;
        column.maxValue = value;
    }
    column.any = true;
}

void SeriesDigest::rebuild(const Data& data)
{
    clear();
    for (auto it = data.constBegin(); it != data.constEnd(); ++it)
        add(it->key, it->value);
}

bool SeriesDigest::sync(const Data& data, double width)
{
    if (data.isEmpty() || !(width > 0.0) || !std::isfinite(width)) {
        const bool had = knownSize != 0;
        clear();
        return had;
    }
    const double first = data.constBegin()->key;
    const double last = (data.constEnd() - 1)->key;
    // Starts over when nothing is known yet, the newest key went back, or every point known before
    // has been trimmed.
    bool fresh = width != columnWidth || knownSize == 0 || last < lastKey || first > lastKey;
    Iterator from = data.constEnd();
    if (!fresh) {
        const Iterator low = lowerBound(data, lastKey);
        const auto same = int(upperBound(data, lastKey) - low);
        // Skips the points already taken in at the newest key. With 100 known, 2 of them at that
        // key, and now 3 there plus 4 later, 5 are new; if the start has not moved, the size must
        // be 105.
        from = low + atLastKey;
        // Points that went missing at the newest key, or arrived before it while nothing was
        // trimmed, cannot be taken in at the end.
        fresh = same < atLastKey || (first == firstKey && data.size() != knownSize + int(data.constEnd() - from));
    }
    // Set before any point is added, because add() finds its column with this width.
    columnWidth = width;
    if (fresh) {
        rebuild(data);
    } else {
        for (auto it = from; it != data.constEnd(); ++it)
            add(it->key, it->value);
        const qint64 oldest = columnOf(first);
        while (!columns.empty() && columns.front().index < oldest)
            columns.pop_front();
        if (first != firstKey)
            retakeOldest(data);
    }
    lastKey = last;
    atLastKey = int(data.constEnd() - lowerBound(data, last));
    firstKey = first;
    knownSize = data.size();
    return fresh;
}

// Points trimmed from the start may have been the extremes of the oldest column left: it is read
// again from the points it still holds, as a digest made now would hold it.
void SeriesDigest::retakeOldest(const Data& data)
{
    if (columns.empty())
        return;
    const qint64 index = columns.front().index;
    Column column{index, false, 0.0, 0.0, 0.0, 0.0};
    bool started = false;
    for (auto it = data.constBegin(); it != data.constEnd() && columnOf(it->key) <= index; ++it) {
        if (!std::isfinite(it->key) || columnOf(it->key) != index)
            continue;
        // As in add(), the first point's key marks the column even if its value is NaN.
        if (!started) {
            column.minKey = column.maxKey = it->key;
            started = true;
        }
        if (std::isnan(it->value))
            continue;
        if (!column.any || it->value < column.minValue) {
            column.minKey = it->key;
            column.minValue = it->value;
        }
        if (!column.any || it->value > column.maxValue) {
            column.maxKey = it->key;
            column.maxValue = it->value;
        }
        column.any = true;
    }
    if (started)
        columns.front() = column;
    else
        columns.pop_front();
}

bool SeriesDigest::valueRange(const Data& data, double lower, double upper, double& low, double& high) const
{
    bool any = false;
    // Comes before columnOf(), since a digest that was never synced has no columns and a width of
    // 0. The negated test also turns away NaN bounds.
    if (columns.empty() || !(upper >= lower))
        return false;
    const qint64 left = columnOf(lower);
    const qint64 right = columnOf(upper);
    // The edge columns hold points outside the range: those are read point by point.
    const Iterator end = upperBound(data, upper);
    Iterator it = lowerBound(data, lower);
    for (; it != end && columnOf(it->key) == left; ++it)
        widen(*it, any, low, high);
    if (it == end)
        return any;
    Iterator back = end;
    while (back != it && columnOf((back - 1)->key) == right && right != left)
        widen(*--back, any, low, high);
    // Only columns strictly between the edges are taken whole. At width 1, the range 2.5 to 6.2
    // uses columns 3, 4 and 5, while columns 2 and 6 were read by point above.
    auto column = std::upper_bound(columns.begin(), columns.end(), left,
                                   [](qint64 index, const Column& c) { return index < c.index; });
    for (; column != columns.end() && column->index < right; ++column) {
        if (!column->any)
            continue;
        if (!any || column->minValue < low)
            low = column->minValue;
        if (!any || column->maxValue > high)
            high = column->maxValue;
        any = true;
    }
    return any;
}

void SeriesDigest::thinned(const Data& data, int first, int last, QVector<QCPGraphData>& out) const
{
    out.clear();
    if (first > last || first < 0 || last >= data.size())
        return;
    const QCPGraphData& begin = *(data.constBegin() + first);
    const QCPGraphData& end = *(data.constBegin() + last);
    out.append(begin);
    // Starts one column later, so the first point alone stands for its own column.
    appendColumns(columnOf(begin.key) + 1, end, out);
    if (last != first)
        out.append(end);
}

void SeriesDigest::thinnedFrom(const Data& data, double from, int last, QVector<QCPGraphData>& out) const
{
    out.clear();
    if (last < 0 || last >= data.size() || columnWidth <= 0.0)
        return;
    const QCPGraphData& end = *(data.constBegin() + last);
    // The line comes into the first column from the column with points before it.
    auto first = std::lower_bound(columns.begin(), columns.end(), columnOf(from),
                                  [](const Column& c, qint64 index) { return c.index < index; });
    // The column before may lie several indices back across a gap: with columns 3, 4 and 9 and
    // `from` in 9, the line starts at 4.
    appendColumns(first == columns.begin() ? columnOf(from) : (first - 1)->index, end, out);
    // Adds the last point unless it was just written as an extreme; a NaN value never compares
    // equal, so it is added.
    if (out.isEmpty() || out.last().key != end.key || !(out.last().value == end.value))
        out.append(end);
}

// Each column from `from` up to the one holding `end`, as its extremes in time order, those after
// `end` left out.
void SeriesDigest::appendColumns(qint64 from, const QCPGraphData& end, QVector<QCPGraphData>& out) const
{
    const qint64 right = columnOf(end.key);
    auto column = std::lower_bound(columns.begin(), columns.end(), from,
                                   [](const Column& c, qint64 index) { return c.index < index; });
    for (; column != columns.end() && column->index <= right; ++column) {
        // A column of values the controller could not measure breaks the line, as each such
        // point would.
        if (!column->any) {
            // Neighbouring columns without values share one NaN point, as the line is already
            // broken there.
            if (column->minKey <= end.key && (out.isEmpty() || !std::isnan(out.last().value)))
                out.append(QCPGraphData(column->minKey, qQNaN()));
            continue;
        }
        const bool minFirst = column->minKey <= column->maxKey;
        const QCPGraphData a(minFirst ? column->minKey : column->maxKey,
                             minFirst ? column->minValue : column->maxValue);
        const QCPGraphData b(minFirst ? column->maxKey : column->minKey,
                             minFirst ? column->maxValue : column->minValue);
        if (a.key > end.key)
            break;
        out.append(a);
        // A column with a single value has the same point as both extremes and gives it once.
        if (b.key <= end.key && (b.key != a.key || b.value != a.value))
            out.append(b);
    }
}

} // namespace Zelvorin
