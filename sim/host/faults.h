// Faults that tests and the simulator tell a host service, by key (a request code, a path, a
// service): the error code that the service answers for the key.
#ifndef SIMHOST_FAULTS_H
#define SIMHOST_FAULTS_H

#include <cstdint>
#include <map>

namespace simhost {

template <typename Key> class Faults {
public:
    // From now on the key is answered with the error; 0 clears the fault.
    void set(const Key &key, uint32_t error)
    {
        if (error == 0)
            codes_.erase(key);
        else
            codes_[key] = error;
    }

    // The code told for the key; 0 when there is none.
    uint32_t of(const Key &key) const
    {
        auto it = codes_.find(key);
        return it == codes_.end() ? 0 : it->second;
    }

private:
    std::map<Key, uint32_t> codes_;
};

} // namespace simhost

#endif
