// What the host keeps of the calls that crossed it (requests, store accesses, file, log and
// multicast calls). A test reads every entry; a long session of the simulator keeps only
// the latest ones (set_record_bound in simhost.h), so that its memory stays flat.
#ifndef SIMHOST_RECORDS_H
#define SIMHOST_RECORDS_H

#include <cstddef>
#include <vector>

namespace simhost {

// The entries that each record keeps at least; 0: all of them.
inline size_t &record_bound()
{
    static size_t bound = 0;
    return bound;
}

template <typename Entry> class Records {
public:
    // With a bound, once the record holds twice as many the older ones go, all but the
    // bound's latest: a constant cost per entry on the average.
    void add(const Entry &entry)
    {
        size_t bound = record_bound();
        if (bound != 0 && entries_.size() >= 2 * bound) {
            size_t gone = entries_.size() - bound;
            entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(gone));
            dropped_ += gone;
        }
        entries_.push_back(entry);
    }
    const std::vector<Entry> &entries() const { return entries_; }
    // Entries that went for the bound since the last clear.
    size_t dropped() const { return dropped_; }
    void clear()
    {
        entries_.clear();
        dropped_ = 0;
    }

private:
    std::vector<Entry> entries_;
    size_t dropped_ = 0;
};

} // namespace simhost

#endif
