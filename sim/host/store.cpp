// Configuration store: the host's records with factory contents, access log and faults.
// Each record has the size the host gives it (host_records.h), and a guard after it that
// a write past its end changes: the next open or close of the record then stops the host
// with a message, as such a write would wreck the switch's host. An AddressSanitizer build
// poisons the guard instead, so that a read past the end is caught where it happens too.
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#if defined(__SANITIZE_ADDRESS__)
#define SIMHOST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SIMHOST_ASAN 1
#endif
#endif
#ifdef SIMHOST_ASAN
#include <sanitizer/asan_interface.h>
#endif

#include "host_records.h"
#include "records.h"
#include "simhost.h"

namespace simhost {
namespace {

struct Record {
    std::vector<uint8_t> bytes; // the record, then its guard
    uint32_t failOpen = 0;
    uint32_t failClose = 0;
    int openCount = 0;
};

struct Store {
    std::map<uint32_t, Record> records;
    Records<StoreEvent> log;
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
    for (const host::StoreRecord &r : host::kStoreRecords)
        if (r.id == id)
            return r.bytes;
    return 0;
}

constexpr size_t kGuardBytes = 64;
constexpr uint8_t kGuardByte = 0xA5;

#ifdef SIMHOST_ASAN
// AddressSanitizer reports any access of the poisoned guard where it happens.
void arm_guard(uint8_t *guard) { ASAN_POISON_MEMORY_REGION(guard, kGuardBytes); }
bool guard_intact(const uint8_t *) { return true; }
#else
void arm_guard(uint8_t *guard) { memset(guard, kGuardByte, kGuardBytes); }

bool guard_intact(const uint8_t *guard)
{
    for (size_t i = 0; i < kGuardBytes; ++i)
        if (guard[i] != kGuardByte)
            return false;
    return true;
}
#endif

// Stops the host when the library wrote past the end of a record of the store.
void check_guard(uint32_t id, const std::vector<uint8_t> &bytes)
{
    const size_t size = record_size(id);
    if (bytes.size() != size + kGuardBytes || guard_intact(bytes.data() + size))
        return;
    fprintf(stderr, "simhost: the library wrote past the end of configuration record %u (%s, %zu bytes)\n", id,
            store_record_name(id), size);
    abort();
}

// Record 33 holds the running-configuration defaults on ports 0-47; the others are zero.
void fill_factory(uint32_t id, std::vector<uint8_t> &bytes)
{
    bytes = std::vector<uint8_t>(record_size(id) + kGuardBytes, 0); // a fresh block: the old guard may be poisoned
    arm_guard(bytes.data() + record_size(id));
    if (id != host::kPoeRecord)
        return;
    host::PoeRecord poe{};
    poe.powerBudget = host::kFactoryBudget;
    for (uint32_t p = 0; p < host::kPoePorts; ++p) {
        poe.classMode[p] = host::kFactoryClassMode;
        poe.adminState[p] = host::kFactoryAdminState;
        poe.priority[p] = host::kFactoryPriority;
        poe.powerLimit[p] = host::kFactoryLimit;
    }
    memcpy(bytes.data(), &poe, sizeof poe);
}

// The ids of the store's records, in the order of the host's table.
constexpr size_t kRecordCount = std::size(host::kStoreRecords);

constexpr std::array<uint32_t, kRecordCount> record_ids()
{
    std::array<uint32_t, kRecordCount> ids{};
    for (size_t i = 0; i < kRecordCount; ++i)
        ids[i] = host::kStoreRecords[i].id;
    return ids;
}

constexpr std::array<uint32_t, kRecordCount> kRecordIds = record_ids();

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

const std::vector<StoreEvent> &store_log() { return store().log.entries(); }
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

// ---- State file ----
//
// A header (magic, format version, record count), then each record: its id, its size, a
// CRC-32 of id, size and bytes, and the bytes. The CRC lets a damaged file give up only
// its damaged records. Switchsim 1.0 wrote the records without header and CRC.

namespace {

constexpr char kMagic[8] = {'s', 'w', 's', 't', 'o', 'r', 'e', '\n'};
constexpr uint32_t kFormatVersion = 1;

struct FileHeader {
    char magic[8];
    uint32_t version;
    uint32_t records;
};
static_assert(sizeof(FileHeader) == 16);
static_assert(offsetof(FileHeader, version) == 8);
static_assert(offsetof(FileHeader, records) == 12);

struct RecordHeader {
    uint32_t id;
    uint32_t size;
    uint32_t crc; // over id, size and the bytes
};
static_assert(sizeof(RecordHeader) == 12);
static_assert(offsetof(RecordHeader, size) == 4);
static_assert(offsetof(RecordHeader, crc) == 8);

uint32_t crc32(uint32_t crc, const void *data, size_t len)
{
    const auto *p = static_cast<const uint8_t *>(data);
    crc = ~crc;
    for (size_t i = 0; i < len; ++i) {
        crc ^= p[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

uint32_t record_crc(uint32_t id, uint32_t size, const void *bytes)
{
    uint32_t head[2] = {id, size};
    return crc32(crc32(0, head, sizeof head), bytes, size);
}

template <typename T> void append(std::string &out, const T &value)
{
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

template <typename T> bool take(std::string_view image, size_t pos, T *value)
{
    if (image.size() < sizeof *value || pos > image.size() - sizeof *value)
        return false;
    memcpy(value, image.data() + pos, sizeof *value);
    return true;
}

using Found = std::map<uint32_t, std::string_view>; // record id: its bytes

// An intact record at pos: *next is where the one after it begins.
bool record_at(std::string_view image, size_t pos, uint32_t *id, std::string_view *bytes, size_t *next)
{
    RecordHeader h;
    if (!take(image, pos, &h) || h.size > image.size() - pos - sizeof h)
        return false;
    std::string_view body = image.substr(pos + sizeof h, h.size);
    if (record_crc(h.id, h.size, body.data()) != h.crc)
        return false;
    *id = h.id;
    *bytes = body;
    *next = pos + sizeof h + h.size;
    return true;
}

// Builds that sized record 25 from the library's header wrote it with room for 256 ports.
// No port beyond the host's ever existed, so the bytes past the host's size are zero.
constexpr size_t kFormerExampleBytes = 4 + 4 * 256;

// Fits a record of the file to the host's size: false when it is of another size, but for
// the example record's former size with nothing set past the host's.
bool fit(uint32_t id, std::string_view *bytes)
{
    const size_t size = record_size(id);
    if (size == 0)
        return false;
    if (bytes->size() == size)
        return true;
    if (id != host::kExampleRecord || bytes->size() != kFormerExampleBytes ||
        bytes->find_first_not_of('\0', size) != std::string_view::npos)
        return false;
    *bytes = bytes->substr(0, size);
    return true;
}

// Exactly what store_image writes: the header, the records it counts, nothing after them.
bool read_exact(std::string_view image, Found &found)
{
    FileHeader h;
    if (!take(image, 0, &h) || memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.version != kFormatVersion)
        return false;
    size_t pos = sizeof h;
    for (uint32_t n = 0; n < h.records; ++n) {
        uint32_t id = 0;
        std::string_view bytes;
        if (!record_at(image, pos, &id, &bytes, &pos) || !fit(id, &bytes) || !found.emplace(id, bytes).second)
            return false;
    }
    return pos == image.size();
}

// Switchsim 1.0's file: id, size and bytes of known records, up to the end.
bool read_legacy(std::string_view image, Found &found)
{
    size_t pos = 0;
    uint32_t head[2];
    while (take(image, pos, &head)) {
        pos += sizeof head;
        if (head[1] > image.size() - pos)
            return false;
        std::string_view bytes = image.substr(pos, head[1]);
        if (!fit(head[0], &bytes))
            return false;
        found.emplace(head[0], bytes);
        pos += head[1];
    }
    return pos == image.size() && !found.empty();
}

// A damaged file: every intact record wherever it lies (the first of an id wins).
void scan(std::string_view image, Found &found)
{
    size_t pos = 0;
    while (pos < image.size()) {
        uint32_t id = 0;
        std::string_view bytes;
        size_t next = 0;
        if (record_at(image, pos, &id, &bytes, &next)) {
            found.emplace(id, bytes);
            pos = next;
        } else {
            ++pos;
        }
    }
}

} // namespace

std::string store_image()
{
    std::string out;
    FileHeader h{};
    memcpy(h.magic, kMagic, sizeof kMagic);
    h.version = kFormatVersion;
    h.records = static_cast<uint32_t>(std::size(kRecordIds));
    append(out, h);
    for (uint32_t id : kRecordIds) {
        const std::vector<uint8_t> &bytes = store().records[id].bytes;
        uint32_t size = static_cast<uint32_t>(record_size(id));
        append(out, RecordHeader{id, size, record_crc(id, size, bytes.data())});
        out.append(reinterpret_cast<const char *>(bytes.data()), size);
    }
    return out;
}

StoreRestore store_restore(std::string_view image)
{
    Found found;
    StoreRestore r;
    bool whole = read_exact(image, found);
    if (!whole) {
        found.clear();
        whole = read_legacy(image, found);
    }
    if (!whole) {
        found.clear();
        scan(image, found);
    }
    for (uint32_t id : kRecordIds) {
        std::vector<uint8_t> &bytes = store().records[id].bytes;
        auto it = found.find(id);
        std::string_view kept = it != found.end() ? it->second : std::string_view();
        if (it != found.end() && fit(id, &kept)) {
            memcpy(bytes.data(), kept.data(), record_size(id));
        } else {
            fill_factory(id, bytes);
            r.reset.push_back(id);
        }
    }
    for (auto &[id, bytes] : found)
        if (record_size(id) == 0)
            r.dropped.push_back(id);
    r.damaged = !whole || !r.reset.empty() || !r.dropped.empty();
    return r;
}

const char *store_record_name(uint32_t id)
{
    for (const host::StoreRecord &r : host::kStoreRecords)
        if (r.id == id)
            return r.name;
    return "unknown";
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
    if (it != s.records.end())
        check_guard(id, it->second.bytes);
    if (rc == 0) {
        *record = it->second.bytes.data();
        if (++it->second.openCount > 1)
            s.unbalanced = true;
    }
    s.log.add({StoreEvent::Open, id, rc});
    return rc;
}

extern "C" uint32_t cfg_close(uint32_t id)
{
    Store &s = store();
    auto it = s.records.find(id);
    uint32_t rc = E_STORE;
    if (it != s.records.end()) {
        check_guard(id, it->second.bytes);
        if (it->second.openCount-- <= 0)
            s.unbalanced = true;
        rc = it->second.failClose;
    } else {
        s.unbalanced = true;
    }
    s.log.add({StoreEvent::Close, id, rc});
    return rc;
}
