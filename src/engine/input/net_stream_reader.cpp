/*
 * Plays an HTTP or ICY audio stream out of a pool of fixed-size blocks. A receive thread connects,
 * following redirects and playlist entries, then fills blocks from the socket, strips the
 * interleaved ICY metadata and lists the filled blocks for Read. Blocks move between freeList_
 * (empty) and dataList_ (filled), two ring buffers under blockLock_, with freeEvent_ and
 * dataEvent_ waking whichever side waits. Open allocates the pool, starts the thread and waits on
 * threadSignal_. Close stops and joins the thread before freeing the pool. Addresses, station
 * texts and the metadata buffer live under textLock_, and callLock_ orders Open, Close and Reset.
 */
#include "engine/input/net_stream_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/clock.h"
#include "platform/text.h"
#include "engine/input/icy_head.h"
#include "engine/input/stream_connection.h"
#include "engine/input/stream_playlist.h"

namespace vl {

namespace {

constexpr int kSliceMs = StreamConnection::kSliceMs;
constexpr size_t kTextUnits = 260;      // station texts and titles
constexpr size_t kAddressUnits = 4096;  // url, proxy, agent: addresses with long queries stay whole

// A wait of ms in the connection's slices, one at least.
int Slices(uint32_t ms) { return static_cast<int>(std::max<uint32_t>(1, (ms + kSliceMs - 1) / kSliceMs)); }

// Keeps at most kTextUnits - 1 units, so a title copied into titleBuffer_ still leaves room for
// its terminating zero.
std::wstring Clip(const std::wstring& text) { return text.substr(0, kTextUnits - 1); }
std::wstring ClipAddress(const std::wstring& text) { return text.substr(0, kAddressUnits); }

// rfind from position 0 can only match at index 0, so this tests the prefix without searching the
// rest of the text.
bool StartsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

// A redirect target as an address: one that starts with "/" is on the server of url.
std::string ResolveLocation(const std::string& url, const std::string& location) {
    // Any location that does not start with "/" is taken as a full address and returned unchanged.
    if (location.empty() || location[0] != '/') return location;
    size_t scheme = url.find("://");
    size_t path = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return url.substr(0, path) + location;
}

}  // namespace

// ---- StreamBlockList ----

bool StreamBlockList::Reserve(int capacity) {
    // Dropping the old slots first means a repeated Reserve starts empty. On a failed Add, the
    // slots added so far are freed and false is returned.
    Release();
    for (int i = 0; i < capacity; ++i)
        if (slots_.Add(nullptr) < 0) {
            Release();
            return false;
        }
    return true;
}

void StreamBlockList::Release() {
    slots_.Free();
    head_ = count_ = 0;
}

StreamBlock* StreamBlockList::Front() const {
    // head_ is the slot of the oldest block, and count_ the number of blocks held from there on.
    return count_ == 0 ? nullptr : static_cast<StreamBlock*>(slots_.GetAt(head_));
}

StreamBlock* StreamBlockList::At(int index) const {
    if (index < 0 || index >= count_) return nullptr;
    // The index wraps around the slots. With 4 slots and head_ 3, index 2 is slot 1.
    return static_cast<StreamBlock*>(slots_.GetAt((head_ + index) % slots_.GetCount()));
}

StreamBlock* StreamBlockList::PopFront() {
    if (count_ == 0) return nullptr;
    StreamBlock* block = static_cast<StreamBlock*>(slots_.GetAt(head_));
    // The slot is cleared so that it no longer points at a block the list has handed out.
    slots_.SetAt(head_, nullptr);
    head_ = (head_ + 1) % slots_.GetCount();
    --count_;
    return block;
}

bool StreamBlockList::PushBack(StreamBlock* block) {
    int capacity = slots_.GetCount();
    // A full ring refuses the block and leaves it with the caller.
    if (count_ >= capacity) return false;
    slots_.SetAt((head_ + count_) % capacity, block);
    ++count_;
    return true;
}

// ---- NetStreamReader ----

NetStreamReader::NetStreamReader()
    : connection_(std::make_unique<StreamConnection>([this] { return Stopping(); })) {}

NetStreamReader::~NetStreamReader() { Reset(); }

bool NetStreamReader::SetUrl(const std::wstring& url) {
    if (!winsockReady_ || !(StartsWith(url, L"http://") || StartsWith(url, L"https://"))) return false;
    Locked lock(textLock_);
    url_ = ClipAddress(url);
    return true;
}

bool NetStreamReader::Open() {
    if (!winsockReady_) return false;
    Locked call(callLock_);
    // Any previous thread is joined and its pool freed before a new pool is allocated.
    Close();
    if (abortRequested_) return false;
    {
        Locked blocks(blockLock_);
        // Both lists have room for every block of the pool, so moving a block from one to the
        // other cannot overflow.
        bool ok = freeList_.Reserve(bufferBlocks_) && dataList_.Reserve(bufferBlocks_);
        for (int i = 0; ok && i < bufferBlocks_; ++i) {
            StreamBlock* block = new (std::nothrow) StreamBlock;
            if (!block) ok = false;
            else {
                freeList_.PushBack(block);
                // poolBlocks_ counts allocated blocks; while it is nonzero, SetBufferBlocks
                // refuses.
                ++poolBlocks_;
            }
        }
        if (!ok) {
            FreeBlocks();
            return false;
        }
        // The thread starts with free blocks available, and Read waits until one is listed.
        freeEvent_.Set();
        dataEvent_.Reset();
    }
    hasStationHeaders_ = 0;
    stopRequested_ = 0;
    endOfStream_ = 0;
    live_ = 0;
    // -1 means no content length is known until Connect reads the answer head.
    bodyLeft_ = -1;
    {
        Locked text(textLock_);
        failure_.clear();
    }
    connectedEvent_.Reset();
    threadSignal_.Reset();
    if (!thread_.Start([this] { ReceiveThread(); })) {
        FreeBlocks();
        return false;
    }
    // Returns once the thread has either connected or given up.
    threadSignal_.Wait();
    // The thread sets connectedEvent_ before threadSignal_, so the check after the wait sees the
    // outcome.
    if (connectedEvent_.IsSet()) return true;
    // The thread ended without a connection; it touches nothing after signalling.
    FreeBlocks();
    return false;
}

void NetStreamReader::Close() {
    Locked call(callLock_);
    if (thread_.Joinable()) {
        // Setting both events wakes the thread out of its wait for a free block, and any Read out
        // of its wait for data.
        stopRequested_ = 1;
        freeEvent_.Set();
        dataEvent_.Set();
        thread_.Join();
    }
    // The pool is freed only after the join, once the thread can no longer touch currentBlock_ or
    // the lists.
    FreeBlocks();
    hasStationHeaders_ = 0;
    {
        Locked text(textLock_);
        metaLength_ = 0;
    }
    stopRequested_ = 0;
    endOfStream_ = 0;
}

void NetStreamReader::Reset() {
    Locked call(callLock_);
    Close();
    Locked text(textLock_);
    // Beyond Close, Reset forgets the url and the station texts.
    url_.clear();
    stationName_.clear();
    stationGenre_.clear();
    stationUrl_.clear();
    metaLength_ = 0;
}

void NetStreamReader::FreeBlocks() {
    Locked blocks(blockLock_);
    while (StreamBlock* block = freeList_.PopFront()) delete block;
    while (StreamBlock* block = dataList_.PopFront()) delete block;
    delete currentBlock_;
    currentBlock_ = nullptr;
    freeList_.Release();
    dataList_.Release();
    poolBlocks_ = 0;
    // Waiters wake after the pool is gone. Read then finds no front block and returns false.
    freeEvent_.Set();
    dataEvent_.Set();
}

void NetStreamReader::CloseSocket() {
    // socket_ goes to -1 before the connection closes. Read and GetBufferState take -1 as the end
    // of the connection.
    socket_ = -1;
    connection_->Close();
}

bool NetStreamReader::Fail(const std::string& why) {
    CloseSocket();
    // A failure while stopping is not recorded, so a requested Close does not show up as an error.
    if (!Stopping()) {
        Locked text(textLock_);
        failure_ = why;
    }
    // Always false, so callers can write return Fail(...).
    return false;
}

std::string NetStreamReader::GetFailure() const {
    Locked text(textLock_);
    return failure_;
}

bool NetStreamReader::Read(uint8_t* destination, uint32_t length, uint32_t& count) {
    count = 0;
    // A zero-length read succeeds without waiting.
    if (length == 0) return true;
    while (count < length) {
        // Waits in 100 ms steps and keeps waiting while the socket is open.
        while (!dataEvent_.Wait(100)) {
            // Blocks are listed before the socket closes, so a closed socket with the event
            // still clear means nothing more will come.
            if (socket_ < 0 && !dataEvent_.IsSet()) return false;
        }
        Locked blocks(blockLock_);
        StreamBlock* block = dataList_.Front();
        // The event is set but nothing is listed, which happens after FreeBlocks. count may
        // already hold a partial read.
        if (!block) return false;
        // Example: a block with fill 1000 and readPos 600, asked for 300 more bytes, gives take
        // 300 and leaves readPos at 900.
        uint32_t take = block->fill - block->readPos;
        if (take > length - count) take = length - count;
        std::memcpy(destination + count, block->data + block->readPos, take);
        block->readPos += take;
        count += take;
        if (block->readPos >= block->fill) {
            // A drained block goes back to the pool. The free list has room for the whole pool, so
            // the push fits.
            freeList_.PushBack(dataList_.PopFront());
            freeEvent_.Set();
        }
        // The event is reset under blockLock_, and the thread sets it under the same lock, so a
        // newly listed block is not missed.
        if (dataList_.Count() == 0) dataEvent_.Reset();
    }
    return true;
}

bool NetStreamReader::SetBufferBlocks(int n) {
    Locked blocks(blockLock_);
    // The lists are sized from bufferBlocks_, so the count cannot change while a pool exists. The
    // prebuffer count is lowered to fit.
    if (poolBlocks_ > 0 || n < 2) return false;
    bufferBlocks_ = n;
    if (prebufferBlocks_ > n) prebufferBlocks_ = n;
    return true;
}

bool NetStreamReader::SetPrebufferBlocks(int n) {
    if (n > bufferBlocks_ || n < 2) return false;
    prebufferBlocks_ = n;
    return true;
}

void NetStreamReader::SetLimits(const StreamLimits& limits) {
    Locked text(textLock_);
    limits_ = limits;
}

StreamLimits NetStreamReader::GetLimits() const {
    Locked text(textLock_);
    return limits_;
}

int NetStreamReader::GetFilledBlocks() {
    Locked blocks(blockLock_);
    return dataList_.Count();
}

uint32_t NetStreamReader::GetFilledBytes() {
    Locked blocks(blockLock_);
    uint32_t bytes = 0;
    for (int i = 0; i < dataList_.Count(); ++i) {
        const StreamBlock* block = dataList_.At(i);
        bytes += block->fill - block->readPos;
    }
    return bytes;
}

int NetStreamReader::GetBufferState(uint32_t& totalBytes, uint32_t& filledBytes) {
    totalBytes = filledBytes = 0;
    // Without a connection, the buffer reads as empty.
    if (socket_ < 0) return 0;
    int filled = GetFilledBlocks();
    // Counts whole blocks, so a partly read block counts as full. Three listed blocks report 3 *
    // kStreamBlockSize bytes, unlike GetFilledBytes.
    totalBytes = static_cast<uint32_t>(bufferBlocks_) * kStreamBlockSize;
    filledBytes = static_cast<uint32_t>(filled) * kStreamBlockSize;
    return filled;
}

void NetStreamReader::SetProxy(bool use, const std::wstring& proxy) {
    Locked text(textLock_);
    useProxy_ = use ? 1 : 0;
    proxy_ = ClipAddress(proxy);
}

bool NetStreamReader::GetProxy(std::wstring& proxy) const {
    Locked text(textLock_);
    proxy = proxy_;
    // The stored proxy is returned even when it is not in use.
    return useProxy_ != 0;
}

void NetStreamReader::SetUserAgent(const std::wstring& agent) {
    Locked text(textLock_);
    userAgent_ = ClipAddress(agent);
}

void NetStreamReader::GetUserAgent(std::wstring& agent) const {
    Locked text(textLock_);
    agent = userAgent_;
}

bool NetStreamReader::GetStreamInfo(std::wstring* name, std::wstring* genre, std::wstring* url) {
    Locked text(textLock_);
    // False when no station header gave a text. Otherwise, true only if a requested text is
    // nonempty.
    if (stationName_.empty() && stationGenre_.empty() && stationUrl_.empty()) return false;
    bool copied = false;
    if (name) {
        *name = stationName_;
        copied |= !stationName_.empty();
    }
    if (genre) {
        *genre = stationGenre_;
        copied |= !stationGenre_.empty();
    }
    if (url) {
        *url = stationUrl_;
        copied |= !stationUrl_.empty();
    }
    return copied;
}

bool NetStreamReader::GetStreamTitle(std::wstring& out) {
    out.clear();
    std::string title;
    {
        Locked text(textLock_);
        // Only a block held completely carries a title.
        if (metaLength_ == 0 || metaLength_ != metaBuffer_[0] * 16 + 1) return false;
        const char* body = reinterpret_cast<const char*>(metaBuffer_ + 1);
        // strnlen stops at the zero bytes that pad the block out to its length.
        std::string_view block(body, strnlen(body, static_cast<size_t>(metaLength_ - 1)));
        size_t at = block.find("StreamTitle=");
        if (at == std::string_view::npos) return false;
        // 13 is the 12 characters of "StreamTitle=" plus the opening quote.
        size_t start = at + 13;  // past "StreamTitle='"
        // Guards a block that ends right after "StreamTitle=".
        if (start > block.size()) return false;
        size_t end = block.find(';', start);
        if (end == std::string_view::npos) return false;
        // Drops the closing quote before ";". A title holding ";" is cut at that point.
        if (end > start && block[end - 1] == '\'') --end;
        title.assign(block.substr(start, std::min<size_t>(end - start, kTextUnits - 1)));
    }
    out = Clip(StationTextToWide(title));
    return true;
}

void NetStreamReader::AnnounceTitle() {
    // notifyWindow_ is read once, so the null check and the Post use the same sink.
    MessageSink* sink = notifyWindow_;
    std::wstring title;
    if (!sink || !GetStreamTitle(title)) return;
    {
        Locked text(textLock_);
        size_t n = std::min(title.size(), kTextUnits - 1);
        // The message carries the address of titleBuffer_, not a copy, so a later title overwrites
        // what it points at.
        std::wmemcpy(titleBuffer_, title.data(), n);
        titleBuffer_[n] = 0;
    }
    sink->Post(WM_ENGINE_TITLE, reinterpret_cast<uintptr_t>(titleBuffer_), 0);
}

uint32_t NetStreamReader::StripMetadata(uint8_t* data, uint32_t length) {
    // Without a metadata interval, nothing is stripped and 0 is returned.
    if (metaInterval_ <= 0 || !data) return 0;
    bool completed = false;
    // in reads and out writes the audio compacted in place; out never passes in.
    uint32_t in = 0, out = 0;
    {
        Locked text(textLock_);
        while (in < length) {
            uint32_t left = length - in;
            if (metaCountdown_ > 0) {
                // Audio up to the next length byte.
                uint32_t take = std::min(left, static_cast<uint32_t>(metaCountdown_));
                if (out != in) std::memmove(data + out, data + in, take);
                out += take;
                in += take;
                // A positive metaCountdown_ counts the audio bytes before the next length byte, 0
                // means the next byte is a length byte, and a negative value counts the metadata
                // bytes still to come.
                metaCountdown_ -= static_cast<int>(take);
            } else if (metaCountdown_ == 0) {
                // The length byte; an empty block is just this byte and keeps the last title.
                uint8_t blocks = data[in++];
                if (blocks == 0) {
                    metaCountdown_ = metaInterval_;
                } else {
                    metaBuffer_[0] = blocks;
                    metaLength_ = 1;
                    // A length byte of 3 makes the countdown -48.
                    metaCountdown_ = -(blocks * 16);
                }
            } else {
                // Inside a block: collect its text, whatever piece boundaries fall in it.
                uint32_t take = std::min(left, static_cast<uint32_t>(-metaCountdown_));
                // Text past kMaxMetaBlock is not copied, but it is still consumed and counted.
                uint32_t room = kMaxMetaBlock - static_cast<uint32_t>(metaLength_);
                std::memcpy(metaBuffer_ + metaLength_, data + in, std::min(take, room));
                metaLength_ += static_cast<int>(std::min(take, room));
                in += take;
                metaCountdown_ += static_cast<int>(take);
                if (metaCountdown_ == 0) {
                    metaCountdown_ = metaInterval_;
                    completed = true;
                }
            }
        }
    }
    // One title per piece, the newest: earlier blocks of the same piece are already outdated.
    if (completed) AnnounceTitle();
    // Returns the metadata bytes removed. With the countdown at 10, a 100-byte piece holding
    // length byte 1 yields 10 audio bytes, then 1 length byte, 16 text bytes and 73 audio bytes,
    // so it returns 17 and the audio fills 83 bytes.
    return length - out;
}

bool NetStreamReader::ReceiveHead(IcyHeadReader& reader, std::string& why) {
    const uint32_t start = GetTickCount();
    for (;;) {
        uint32_t elapsed = GetTickCount() - start;
        // headMs bounds the whole head. The subtraction is unsigned, so it stays correct when the
        // tick count wraps.
        if (elapsed >= runLimits_.headMs) {
            why = "no answer";
            return false;
        }
        // Each receive waits at most the smaller of the time left and one stall period.
        const int slices = std::min(Slices(runLimits_.headMs - elapsed), Slices(runLimits_.stallMs));
        long n = connection_->Receive(reader.Space(), reader.SpaceLeft(), slices, why);
        if (n <= 0) {
            if (n == 0) why = "connection closed before an answer";
            else if (why == "timed out") why = "no answer";
            return false;
        }
        switch (reader.Commit(static_cast<size_t>(n))) {
            case IcyHeadReader::Step::Done: return true;
            case IcyHeadReader::Step::Failed: {
                const IcyHead& head = reader.Head();
                // A 200 or redirect status that still failed means the head outgrew the reader.
                if (head.status == 200 || IsIcyRedirect(head.status)) why = "answer head too long";
                else if (head.status < 0) why = "not an HTTP answer";
                else why = head.statusText.empty() ? "status " + std::to_string(head.status) : head.statusText;
                return false;
            }
            case IcyHeadReader::Step::NeedMore: break;
        }
    }
}

bool NetStreamReader::ReceivePlaylist(const IcyHeadReader& reader, const std::string& url,
                                      std::vector<std::wstring>& next) {
    const IcyHead& head = reader.Head();
    // The body bytes that came with the head begin the playlist text.
    std::string text(reader.Body(), reader.BodyLength());
    size_t limit = kMaxStreamPlaylistBytes;
    // A declared length below the cap becomes the limit.
    if (head.contentLength >= 0 && static_cast<unsigned long long>(head.contentLength) < limit)
        limit = static_cast<size_t>(head.contentLength);
    const uint32_t start = GetTickCount();
    char piece[4096];
    std::string why;
    while (text.size() < limit) {
        if (GetTickCount() - start >= runLimits_.headMs) return Fail("playlist too slow");
        long n = connection_->Receive(piece, std::min(sizeof(piece), limit - text.size()), Slices(runLimits_.stallMs), why);
        if (n < 0) return Fail(why);
        // The server closing the connection ends the playlist.
        if (n == 0) break;
        text.append(piece, static_cast<size_t>(n));
    }
    CloseSocket();
    for (const std::string& entry : ParseStreamPlaylist(text.substr(0, limit)))
        next.push_back(ClipAddress(AnsiToWide(ResolveLocation(url, entry))));
    if (next.empty()) return Fail("playlist names no stream");
    // Returns false even when entries were found: the receive thread then tries the entries in
    // next.
    return false;
}

bool NetStreamReader::Connect(const std::wstring& url, std::vector<std::wstring>& next) {
    next.clear();
    std::string url8, proxy8, agent8;
    bool useProxy;
    {
        Locked text(textLock_);
        // Copies are taken under textLock_, so the connection works on its own texts.
        url8 = WideToAnsi(ClipAddress(url));
        proxy8 = WideToAnsi(proxy_);
        agent8 = WideToAnsi(userAgent_);
        useProxy = useProxy_ != 0;
    }
    IcyTarget target;
    if (!ResolveIcyTarget(url8, useProxy, proxy8, target))
        return Fail(url8.rfind("https://", 0) == 0 && useProxy ? "https through a proxy is not supported"
                                                               : "bad address: " + url8);
    std::string why;
    if (!connection_->Open(target.host, target.port, target.tls, Slices(runLimits_.connectMs), why)) return Fail(why);
    // socket_ becomes valid only once the connection is open.
    socket_ = connection_->Fd();
    if (!connection_->SendAll(BuildIcyRequest(target, agent8), Slices(runLimits_.stallMs), why)) return Fail(why);

    IcyHeadReader reader;
    if (!ReceiveHead(reader, why)) return Fail(why);
    const IcyHead& head = reader.Head();
    if (IsIcyRedirect(head.status)) {
        CloseSocket();
        if (!head.hasLocation) return Fail("redirect without a target");
        next.push_back(ClipAddress(AnsiToWide(ResolveLocation(url8, head.location))));
        // False with next filled: the receive thread counts a hop and tries the target.
        return false;
    }
    if (IsStreamPlaylist(head.contentType, url8)) return ReceivePlaylist(reader, url8, next);

    {
        Locked text(textLock_);
        if (head.hasName) stationName_ = Clip(StationTextToWide(head.name));
        if (head.hasGenre) stationGenre_ = Clip(StationTextToWide(head.genre));
        if (head.hasUrl) stationUrl_ = Clip(StationTextToWide(head.url));
    }
    if (head.hasStationHeaders) hasStationHeaders_ = 1;
    // A stream without a content length is live.
    live_ = head.contentLength < 0 ? 1 : 0;
    metaInterval_ = head.metaInterval;
    // The first length byte follows metaInterval_ bytes of audio.
    metaCountdown_ = metaInterval_;

    // The body bytes that came with the head start the first block.
    StreamBlock* first;
    {
        Locked blocks(blockLock_);
        // Front, not PopFront: the block stays listed, and the thread later pops this same block,
        // keeping the fill set here.
        first = freeList_.Front();
    }
    if (!first) return Fail("out of memory");
    // At most one block of the head's body is used.
    uint32_t body = static_cast<uint32_t>(std::min<size_t>(reader.BodyLength(), kStreamBlockSize));
    bodyLeft_ = head.contentLength;
    if (bodyLeft_ >= 0) {
        // Head bytes count against the content length, and reaching zero ends the stream.
        body = static_cast<uint32_t>(std::min<long long>(body, bodyLeft_));
        bodyLeft_ -= body;
        if (bodyLeft_ == 0) endOfStream_ = 1;
    }
    std::memcpy(first->data, reader.Body(), body);
    first->readPos = 0;
    first->fill = body - StripMetadata(first->data, body);
    return true;
}

void NetStreamReader::ReceiveThread() {
    std::wstring local;
    {
        Locked text(textLock_);
        local = url_;
        runLimits_ = limits_;
    }
    // The addresses still to try, the next first: a redirect replaces the one that sent it, a
    // playlist puts its entries in its place, and an entry that fails gives way to the next.
    std::vector<std::wstring> tries{local}, next;
    bool connected = false;
    // hops counts only attempts that produced further addresses, whether a redirect or playlist
    // entries.
    for (int hops = 0; !tries.empty() && !Stopping();) {
        local = tries.front();
        tries.erase(tries.begin());
        connected = Connect(local, next);
        if (connected) break;
        if (next.empty()) continue;
        // Each redirect or playlist increments hops, and the one arriving when hops equals
        // kMaxStreamRedirects fails.
        if (hops++ >= kMaxStreamRedirects) {
            Fail("too many redirects");
            break;
        }
        tries.insert(tries.begin(), next.begin(), next.end());
    }
    // Without a connection, only threadSignal_ is set, and Open frees the pool.
    if (!connected) {
        threadSignal_.Set();
        return;
    }

    StreamBlock* block;
    {
        Locked blocks(blockLock_);
        // fill is not reset here, because this is the block Connect started with the head's body.
        block = freeList_.PopFront();
        if (freeList_.Count() == 0) freeEvent_.Reset();
        currentBlock_ = block;
    }
    // Set before threadSignal_ because Open checks it right after that signal.
    connectedEvent_.Set();
    threadSignal_.Set();

    std::string why;
    for (;;) {
        if (!block) {
            // Waits for Read to return a drained block, or for Close or FreeBlocks to set the
            // event.
            freeEvent_.Wait();
            if (Stopping()) break;
            Locked blocks(blockLock_);
            block = freeList_.PopFront();
            if (freeList_.Count() == 0) freeEvent_.Reset();
            // Another wake may find the list empty; the loop then waits again.
            if (!block) continue;
            block->fill = block->readPos = 0;
            currentBlock_ = block;
        }
        bool failed = false;
        while (block->fill < kStreamBlockSize && !endOfStream_) {
            uint32_t room = kStreamBlockSize - block->fill;
            // Never asks for more than the bytes left in a declared body.
            if (bodyLeft_ >= 0) room = static_cast<uint32_t>(std::min<long long>(room, bodyLeft_));
            long n = connection_->Receive(block->data + block->fill, room, Slices(runLimits_.stallMs), why);
            if (n == 0) {
                endOfStream_ = 1;
                break;
            }
            if (n < 0) {
                if (why == "timed out") why = "the station stopped sending";
                Fail(why);
                failed = true;
                break;
            }
            uint32_t received = static_cast<uint32_t>(n);
            if (bodyLeft_ >= 0 && (bodyLeft_ -= received) == 0) endOfStream_ = 1;
            // Only the newly received bytes are stripped, and fill grows by the audio among them.
            block->fill += received - StripMetadata(block->data + block->fill, received);
        }
        // On failure or stop, the partial block is not listed.
        if (failed || Stopping()) break;
        // An empty block stays with the thread instead of being listed.
        if (block->fill > 0) {
            Locked blocks(blockLock_);
            dataList_.PushBack(block);
            currentBlock_ = block = nullptr;
            dataEvent_.Set();
            Changed();
        }
        if (endOfStream_) break;
    }
    // The half-filled block goes back to the pool; listed blocks stay readable.
    {
        Locked blocks(blockLock_);
        // The unlisted block returns to the pool emptied, so Read and the next fill see no stale
        // bytes.
        if (currentBlock_ && freeList_.PushBack(currentBlock_)) {
            currentBlock_->fill = currentBlock_->readPos = 0;
            currentBlock_ = nullptr;
            freeEvent_.Set();
        }
    }
    // The socket closes only after the last block is listed, which is the order Read relies on
    // when it sees socket_ below 0.
    CloseSocket();
    Changed();
}

}  // namespace vl
