#pragma once

#include <deque>
#include <set>

namespace support {

// The widths of a list's lines, oldest first, and the widest of them. Each
// line is measured once, as it comes; the widest is known without going over
// the list again, also once the oldest lines go to keep a bound.
class LineWidths {
public:
    void Add(int width);
    // Nothing when there is no line.
    void DropOldest();
    // 0 for no line.
    int Widest() const { return sorted_.empty() ? 0 : *sorted_.rbegin(); }

private:
    std::deque<int> inOrder_;
    std::multiset<int> sorted_;
};

}  // namespace support
