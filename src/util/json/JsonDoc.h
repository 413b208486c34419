#pragma once

// JSON access by path; being written.
namespace tessaro::util {
class JsonDoc;
}
