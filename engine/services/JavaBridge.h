// Typed calls of the Java host's static methods. Each call looks the method up through the host's class
// loader, clears an exception the method threw (logged), releases every local reference it made and records
// a "host" trace line. Without a Java VM every lookup fails with a log line: host calls are no-ops.
#pragma once

#include <optional>
#include <string>

namespace stage {

class JavaBridge {
public:
    // `static void method(int)` of className. False when the method was not found (logged).
    static bool callStaticVoid(const std::string& className, const char* method, int arg);
    // `static String method()` of className. Nullopt when it was not found, threw or answered null.
    static std::optional<std::string> callStaticString(const std::string& className, const char* method);
};

}  // namespace stage
