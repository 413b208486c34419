#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

// Move-only owners of libcurl's C handles, so every exit path frees them.
namespace tessaro::util {

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlMultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDeleter>;

struct CurlUrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

struct CurlFreeDeleter {
    void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlFreeDeleter>;

// A header list for CURLOPT_HTTPHEADER and friends. curl_slist_append returns
// the new head (or null on failure, leaving the old list alone), so the owner
// keeps the head and frees the whole list once.
class CurlSlist {
public:
    CurlSlist() = default;
    CurlSlist(CurlSlist&& other) noexcept : head_(other.head_) { other.head_ = nullptr; }
    CurlSlist& operator=(CurlSlist&& other) noexcept
    {
        if (this != &other) {
            curl_slist_free_all(head_);
            head_ = other.head_;
            other.head_ = nullptr;
        }
        return *this;
    }
    CurlSlist(const CurlSlist&) = delete;
    CurlSlist& operator=(const CurlSlist&) = delete;
    ~CurlSlist() { curl_slist_free_all(head_); }

    bool append(const std::string& line)
    {
        curl_slist* grown = curl_slist_append(head_, line.c_str());
        if (!grown)
            return false;
        head_ = grown;
        return true;
    }
    curl_slist* get() const { return head_; }

private:
    curl_slist* head_ = nullptr;
};

// libcurl's process-wide set-up, done once and thread-safely on first use.
// False when the library could not be initialised.
bool curlReady();

} // namespace tessaro::util
