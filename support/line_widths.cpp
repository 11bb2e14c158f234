#include "support/line_widths.h"

namespace support {

void LineWidths::Add(int width) {
    inOrder_.push_back(width);
    sorted_.insert(width);
}

void LineWidths::DropOldest() {
    if (inOrder_.empty()) return;
    sorted_.erase(sorted_.find(inOrder_.front()));
    inOrder_.pop_front();
}

}  // namespace support
