#pragma once

#include <QVector>

#include <deque>

class QCPGraphData;
class QCPRange;
template <class DataType>
class QCPDataContainer;

namespace Zelvorin {

// The extremes of a time series per pixel column, kept as points arrive, so that a chart's
// per-frame work depends on its width and not on how many samples its window holds. Columns
// are fixed slices of time (`width` seconds), so scrolling the window only adds columns at one
// end and drops them at the other. The series may only grow at its end and lose points at its
// start; anything else (a reset, points inserted before the newest) is met by reading it anew.
class SeriesDigest
{
public:
    using Data = QCPDataContainer<QCPGraphData>;

    // Takes in what was added to `data` since the last call; starts over when `width` changed or
    // the series changed otherwise, and then returns true: it read the series anew (or dropped
    // what it held, for an empty series).
    bool sync(const Data& data, double width);
    // The extremes of the values with keys in [lower, upper], exact at both edges; false when
    // none (NaN values do not count).
    bool valueRange(const Data& data, double lower, double upper, double& low, double& high) const;
    // The extremes of the values with keys from `lower` to the newest point taken in (by sync),
    // kept as points arrive and as the window's start passes them, so each point costs once
    // however many frames it stays in view; `lower` going back reads the points anew. False when
    // none (NaN values do not count).
    bool windowRange(const Data& data, double lower, double& low, double& high);
    // About two points per column for the points from `first` to `last` (indices into `data`):
    // the first point, each inner column's extremes in time order, the last column's extremes
    // and the last point; a column of only NaN values is one NaN point, a break in the line.
    void thinned(const Data& data, int first, int last, QVector<QCPGraphData>& out) const;
    // As thinned, but every column from the one holding `from` on as its extremes, the first
    // included, after the last column with points before it (where the line comes from), then the
    // point `last`: a line drawn from there is, from `from` on, the one drawn from any earlier start.
    void thinnedFrom(const Data& data, double from, int last, QVector<QCPGraphData>& out) const;

    double width() const { return columnWidth; }
    int columnCount() const { return int(columns.size()); }

private:
    struct Column
    {
        qint64 index;
        bool any;
        double minKey;
        double minValue;
        double maxKey;
        double maxValue;
    };

    struct Point
    {
        double key;
        double value;
    };

    qint64 columnOf(double key) const;
    void add(double key, double value);
    void keep(double key, double value);
    void rebuild(const Data& data);
    void retakeOldest(const Data& data);
    void appendColumns(qint64 from, const QCPGraphData& end, QVector<QCPGraphData>& out) const;
    void clear();

    std::deque<Column> columns;
    // The window's candidates for its largest and smallest value: keys rising, values falling
    // (largest first) and rising (smallest first).
    std::deque<Point> largest;
    std::deque<Point> smallest;
    double windowStart = 0.0;
    bool windowKept = false;
    double columnWidth = 0.0;
    double lastKey = 0.0;
    int atLastKey = 0;
    double firstKey = 0.0;
    int knownSize = 0;
};

} // namespace Zelvorin
