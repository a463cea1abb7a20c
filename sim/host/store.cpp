// Configuration store: records 25, 33 and 34 with factory contents, access log and faults.
#include <cstdio>
#include <cstring>
#include <map>

#include "custom/cfg.h"
#include "simhost.h"

namespace simhost {
namespace {

struct Record {
    std::vector<uint8_t> bytes;
    uint32_t failOpen = 0;
    uint32_t failClose = 0;
    int openCount = 0;
};

struct Store {
    std::map<uint32_t, Record> records;
    std::vector<StoreEvent> log;
    bool unbalanced = false;
};

void fill_factory(uint32_t id, std::vector<uint8_t> &bytes);

Store factory_store();

Store &store()
{
    static Store s = factory_store();
    return s;
}

size_t record_size(uint32_t id)
{
    switch (id) {
    case CFG_ID_CUSTOM: return sizeof(cfg_custom_record_t);
    case CFG_ID_POE: return sizeof(cfg_poe_record_t);
    case CFG_ID_MOTD: return sizeof(cfg_motd_record_t);
    default: return 0;
    }
}

// Record 33 holds the running-configuration defaults on ports 0-47; the others are zero.
void fill_factory(uint32_t id, std::vector<uint8_t> &bytes)
{
    bytes.assign(record_size(id), 0);
    if (id != CFG_ID_POE)
        return;
    auto *poe = reinterpret_cast<cfg_poe_record_t *>(bytes.data());
    poe->powerBudget = POE_DEFAULT_BUDGET;
    for (uint32_t p = 0; p < CUSTOM_POE_PORTS; ++p) {
        poe->classMode[p] = POE_DEFAULT_CLASS_MODE;
        poe->adminState[p] = POE_DEFAULT_ADMIN_STATE;
        poe->priority[p] = POE_DEFAULT_PRIORITY;
        poe->powerLimit[p] = POE_DEFAULT_LIMIT;
    }
}

constexpr uint32_t kRecordIds[] = {CFG_ID_CUSTOM, CFG_ID_POE, CFG_ID_MOTD};

Store factory_store()
{
    Store s;
    for (uint32_t id : kRecordIds)
        fill_factory(id, s.records[id].bytes);
    return s;
}

} // namespace

void store_reset()
{
    store() = factory_store();
}

void store_factory(uint32_t id)
{
    auto it = store().records.find(id);
    if (it != store().records.end())
        fill_factory(id, it->second.bytes);
}

const std::vector<StoreEvent> &store_log() { return store().log; }
void clear_store_log() { store().log.clear(); }

void fail_store_open(uint32_t id, uint32_t code) { store().records[id].failOpen = code; }
void fail_store_close(uint32_t id, uint32_t code) { store().records[id].failClose = code; }

bool store_balanced()
{
    if (store().unbalanced)
        return false;
    for (auto &[id, rec] : store().records)
        if (rec.openCount != 0)
            return false;
    return true;
}

void *store_record(uint32_t id)
{
    auto it = store().records.find(id);
    return it == store().records.end() ? nullptr : it->second.bytes.data();
}

size_t store_record_size(uint32_t id) { return record_size(id); }

// State file: for each record its id, its size and its bytes.
bool store_save(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = true;
    for (auto &[id, rec] : store().records) {
        uint32_t head[2] = {id, static_cast<uint32_t>(rec.bytes.size())};
        ok = ok && fwrite(head, sizeof head, 1, f) == 1 && fwrite(rec.bytes.data(), rec.bytes.size(), 1, f) == 1;
    }
    return fclose(f) == 0 && ok;
}

bool store_load(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    uint32_t head[2];
    bool ok = true;
    while (ok && fread(head, sizeof head, 1, f) == 1) {
        auto it = store().records.find(head[0]);
        ok = it != store().records.end() && head[1] == it->second.bytes.size() &&
             fread(it->second.bytes.data(), head[1], 1, f) == 1;
    }
    fclose(f);
    return ok;
}

} // namespace simhost

using namespace simhost;

extern "C" uint32_t cfg_open(uint32_t id, void **record)
{
    Store &s = store();
    auto it = s.records.find(id);
    uint32_t rc = E_STORE;
    if (it != s.records.end())
        rc = it->second.failOpen;
    if (rc == 0 && record == nullptr)
        rc = E_INVALID;
    if (rc == 0) {
        *record = it->second.bytes.data();
        if (++it->second.openCount > 1)
            s.unbalanced = true;
    }
    s.log.push_back({StoreEvent::Open, id, rc});
    return rc;
}

extern "C" uint32_t cfg_close(uint32_t id)
{
    Store &s = store();
    auto it = s.records.find(id);
    uint32_t rc = E_STORE;
    if (it != s.records.end()) {
        if (it->second.openCount-- <= 0)
            s.unbalanced = true;
        rc = it->second.failClose;
    } else {
        s.unbalanced = true;
    }
    s.log.push_back({StoreEvent::Close, id, rc});
    return rc;
}
