/*
 * Drives the JNI bridge without a JVM: method lookup, thread attachment and string conversion. The
 * first tests clear the VM pointer and expect lookups to fail with a log. The later ones hand Jni
 * a FakeJvm, whose function tables are filled with lambdas that reach the live instance through a
 * static pointer. A test sets up that instance's classes and attached threads, calls Jni, then
 * reads back its counters and flags.
 */
#include "engine/platform/Jni.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using stage::Jni;
using stage::StaticMethodInfo;

namespace {

// ---- without a Java VM (every unit-test run) ------------------------------------------------------------

TEST(JniNoVm, LookupsFailWithOneLogLine) {
    // The VM pointer is set through a static call and outlasts a single test, so it is cleared
    // here rather than taken to be null.
    Jni::setJavaVM(nullptr);
    EXPECT_EQ(Jni::getEnv(), nullptr);

    StaticMethodInfo info;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Jni::getStaticMethodInfo(info, "org.cake.HostActivity", "loadAd", "(I)V"));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    for (const char* part : {"org.cake.HostActivity", "loadAd", "(I)V"}) EXPECT_NE(log.find(part), std::string::npos);
    // A failed lookup has to leave all three fields null, so that a caller never holds a
    // half-filled result.
    EXPECT_EQ(info.env, nullptr);
    EXPECT_EQ(info.classID, nullptr);
    EXPECT_EQ(info.methodID, nullptr);

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Jni::getStaticMethodInfo(info, nullptr, "loadAd", "(I)V"));
    EXPECT_FALSE(::testing::internal::GetCapturedStderr().empty());
}

// With a null env there is no function table to call, so the empty result has to come from the
// null check alone.
TEST(JniNoVm, NullStringsConvertToEmpty) { EXPECT_EQ(Jni::jstringToUtf8(nullptr, nullptr), ""); }

// ---- against a stand-in VM: the JNI function tables with just the entries the bridge calls. Only what a
// real JVM cannot show (host/java's tests drive the library from one): lookups that fail in a particular
// way, the detach of a thread the bridge attached, strings no host method would hand over. ----

struct FakeString {
    // Raw UTF-16 units with an explicit length, so a case can hold a NUL or an unpaired surrogate.
    std::u16string units;
};

// One instance may live at a time, because the table entries are plain function pointers: their
// lambdas can capture nothing and find the instance through self. Entries not filled in stay null,
// so calling another JNI function through them would crash the test.
struct FakeJvm {
    // Keys have the slashed form that FindClass takes, so a dotted name given to Jni matches only
    // once it is converted.
    std::map<std::string, std::set<std::pair<std::string, std::string>>> classes;  // class -> (method, sig)
    std::vector<std::string> classLookups;
    // Not locked: the test with a worker joins it before touching this again.
    std::set<std::thread::id> attached;
    int attaches = 0, detaches = 0, deletedRefs = 0;
    bool pendingException = false;
    // A deque, because push_back leaves its existing elements where they are; a vector could move
    // them and leave earlier jclass values dangling.
    std::deque<std::string> classIds;  // a jclass is the address of one of these names

    JNINativeInterface_ envTable{};
    JNIEnv env{};
    JNIInvokeInterface_ vmTable{};
    JavaVM vm{};

    static FakeJvm* self;

    FakeJvm() {
        self = this;
        envTable.FindClass = [](JNIEnv*, const char* name) -> jclass {
            self->classLookups.push_back(name);
            if (!self->classes.count(name)) {
                self->pendingException = true;  // NoClassDefFoundError
                return nullptr;
            }
            self->classIds.push_back(name);
            return reinterpret_cast<jclass>(&self->classIds.back());
        };
        envTable.GetStaticMethodID = [](JNIEnv*, jclass cls, const char* name, const char* sig) -> jmethodID {
            const auto& methods = self->classes[*reinterpret_cast<std::string*>(cls)];
            if (!methods.count({name, sig})) {
                self->pendingException = true;  // NoSuchMethodError
                return nullptr;
            }
            // Any non-null value will do, as the fake never dereferences it.
            return reinterpret_cast<jmethodID>(0x1234);
        };
        envTable.ExceptionCheck = [](JNIEnv*) -> jboolean { return self->pendingException ? JNI_TRUE : JNI_FALSE; };
        envTable.ExceptionClear = [](JNIEnv*) { self->pendingException = false; };
        envTable.DeleteLocalRef = [](JNIEnv*, jobject) { ++self->deletedRefs; };
        envTable.GetStringLength = [](JNIEnv*, jstring s) -> jsize {
            return static_cast<jsize>(reinterpret_cast<FakeString*>(s)->units.size());
        };
        // Copies the units with no terminator after them, so the length has to come from
        // GetStringLength.
        envTable.GetStringRegion = [](JNIEnv*, jstring s, jsize start, jsize len, jchar* buf) {
            const std::u16string& u = reinterpret_cast<FakeString*>(s)->units;
            for (jsize i = 0; i < len; ++i) buf[i] = u[static_cast<size_t>(start + i)];
        };
        env.functions = &envTable;

        vmTable.GetEnv = [](JavaVM*, void** penv, jint) -> jint {
            // JNI_EDETACHED is the answer that tells the bridge this thread must be attached
            // first.
            if (!self->attached.count(std::this_thread::get_id())) return JNI_EDETACHED;
            *penv = &self->env;
            return JNI_OK;
        };
        vmTable.AttachCurrentThread = [](JavaVM*, void** penv, void*) -> jint {
            self->attached.insert(std::this_thread::get_id());
            ++self->attaches;
            *penv = &self->env;
            return JNI_OK;
        };
        vmTable.DetachCurrentThread = [](JavaVM*) -> jint {
            self->attached.erase(std::this_thread::get_id());
            ++self->detaches;
            return JNI_OK;
        };
        vm.functions = &vmTable;
    }
    ~FakeJvm() { self = nullptr; }
};
FakeJvm* FakeJvm::self = nullptr;

// The fake is a member, so it is built before SetUp and destroyed after TearDown; Jni never keeps
// a pointer to a dead VM.
class JniStandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        jvm.classes["org/cake/HostActivity"] = {{"loadAd", "(I)V"}, {"showAd", "(I)V"}};
        jvm.attached.insert(std::this_thread::get_id());  // as if the VM called us on a Java thread
        Jni::setJavaVM(&jvm.vm);
    }
    void TearDown() override { Jni::setJavaVM(nullptr); }
    FakeJvm jvm;
};

TEST_F(JniStandInTest, MissingClassOrMethodClearsTheExceptionAndLogs) {
    const struct {
        const char* cls;
        const char* method;
        const char* sig;
        // 0 when the class itself is missing, 1 when it was found: the local reference from
        // FindClass must then be released although the method lookup failed.
        int refsReleased;
    } cases[] = {
        {"org.cake.Missing", "loadAd", "(I)V", 0},
        {"org/cake/HostActivity", "getUniqueID", "()Ljava/lang/String;", 1},
        {"org.cake.HostActivity", "loadAd", "(J)V", 1},  // right name, wrong signature
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + "." + c.method + c.sig);
        // The fake is shared by all cases, so the count starts again for each.
        jvm.deletedRefs = 0;
        StaticMethodInfo info;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Jni::getStaticMethodInfo(info, c.cls, c.method, c.sig));
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(jvm.pendingException) << "a pending exception would poison every later JNI call";
        EXPECT_EQ(jvm.deletedRefs, c.refsReleased);
        EXPECT_EQ(info.methodID, nullptr);
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        for (const char* part : {c.cls, c.method, c.sig}) EXPECT_NE(log.find(part), std::string::npos) << log;
    }
}

TEST_F(JniStandInTest, AttachesANativeThreadOnceAndDetachesItWhenItEnds) {
    JNIEnv* seen[2] = {nullptr, nullptr};
    std::thread worker([&] {
        seen[0] = Jni::getEnv();
        seen[1] = Jni::getEnv();
    });
    // The join has to precede the checks: the detach happens as the thread ends, so the counters
    // are settled only afterwards.
    worker.join();
    EXPECT_EQ(seen[0], &jvm.env);
    EXPECT_EQ(seen[1], &jvm.env);
    EXPECT_EQ(jvm.attaches, 1);
    EXPECT_EQ(jvm.detaches, 1);
    EXPECT_EQ(Jni::getEnv(), &jvm.env) << "an already attached thread is not attached again";
    EXPECT_EQ(jvm.attaches, 1);
}

TEST_F(JniStandInTest, StringsConvertFromUtf16ToUtf8) {
    // A pair such as D83C DF82 joins as 0x10000 + (0x3C << 10) + 0x382 = 0x1F382. An unpaired half
    // becomes U+FFFD (EF BF BD) and reading goes on at the next unit, so the x after a lone D83C
    // is kept.
    const struct {
        std::u16string in;
        std::string out;
    } cases[] = {
        {u"", ""},
        {u"1234567890", "1234567890"},
        {u"cr\u00e8me \u20ac", "cr\xc3\xa8me \xe2\x82\xac"},
        {u"\U0001F382", "\xf0\x9f\x8e\x82"},                   // surrogate pair joined into one 4-byte sequence
        {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},  // NUL as one byte, not modified UTF-8's two
        {std::u16string{0xD83C, u'x'}, "\xef\xbf\xbdx"},       // lone high surrogate
        {std::u16string{0xDF82}, "\xef\xbf\xbd"},              // lone low surrogate
        {std::u16string{0xDF82, 0xD83C}, "\xef\xbf\xbd\xef\xbf\xbd"},  // pair in the wrong order
    };
    for (const auto& c : cases) {
        FakeString s{c.in};
        EXPECT_EQ(Jni::jstringToUtf8(&jvm.env, reinterpret_cast<jstring>(&s)), c.out);
    }
    EXPECT_EQ(Jni::jstringToUtf8(&jvm.env, nullptr), "");
}

}  // namespace
