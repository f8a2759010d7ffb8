/*
 * Tests how the input method dispatcher routes two kinds of messages: text and deletions go to the
 * one attached delegate, keyboard notices to each registered one in order of registration.
 * Delegates have to be registered with addDelegate() before they can be attached. A recording
 * delegate writes what it receives into a log shared by the test, so a single comparison checks
 * receivers, content and order. The dispatcher is a singleton that outlives the tests, so
 * delegates have to leave it when they are destroyed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ember/core/IMEDelegate.h"
#include "ember/core/IMEDispatcher.h"

using namespace ember;

namespace {

// Records what reaches it as "name:what".
class RecordingDelegate : public IMEDelegate {
public:
    // The log is borrowed, not owned, and must outlive the delegate.
    RecordingDelegate(std::vector<std::string>* log, std::string name) : _log(log), _name(std::move(name)) {}
    // Unregisters while the object is still whole, so a delegate on a test's stack leaves nothing
    // behind in the singleton.
    ~RecordingDelegate() override { IMEDispatcher::getInstance()->removeDelegate(this); }

    void insertText(const char* text, size_t length) override {
        _log->push_back(_name + ":insert:" + std::string(text, length));
    }
    void deleteBackward() override { _log->push_back(_name + ":delete"); }
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override { note("willShow", info); }
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override { note("didShow", info); }
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override { note("willHide", info); }
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override { note("didHide", info); }

    // Optional hook run after a notice has been logged; it lets a test change the dispatcher in
    // the middle of a dispatch.
    std::function<void()> onNotice;

private:
    void note(const char* what, const IMEKeyboardNotificationInfo& info) {
        // The height of the end rectangle, cut to an integer, shows that the info reached the
        // delegate: 216 gives "first:willShow:216".
        _log->push_back(_name + ":" + what + ":" + std::to_string(static_cast<int>(info.end.size.height)));
        if (onNotice) onNotice();
    }

    std::vector<std::string>* _log;
    std::string _name;
};

class IMEDispatcherTest : public testing::Test {
protected:
    IMEDispatcher* ime = IMEDispatcher::getInstance();
    // A fixture member, so it is fresh for each test and outlives the delegates declared in the
    // test body.
    std::vector<std::string> log;
};

}  // namespace

TEST_F(IMEDispatcherTest, TextGoesOnlyToTheAttachedDelegate) {
    RecordingDelegate first(&log, "first");
    RecordingDelegate second(&log, "second");
    ime->addDelegate(&first);
    ime->addDelegate(&second);

    // Nobody attached: dropped silently.
    ime->dispatchInsertText("a", 1);
    ime->dispatchDeleteBackward();
    EXPECT_TRUE(log.empty());

    EXPECT_TRUE(ime->attachDelegateWithIME(&second));
    // The length decides, not a terminator; a zero length is dropped.
    ime->dispatchInsertText("\xC3\xA9xyz", 2);
    ime->dispatchInsertText("ignored", 0);
    // A null text is dropped even with a length above zero.
    ime->dispatchInsertText(nullptr, 3);
    ime->dispatchDeleteBackward();
    // The two bytes C3 A9 are one UTF-8 character, so the length of 2 counts bytes and cuts off
    // "xyz".
    EXPECT_EQ(log, (std::vector<std::string>{"second:insert:\xC3\xA9", "second:delete"}));

    // Detaching a delegate that is not the attached one fails and leaves the attached one in
    // place.
    EXPECT_FALSE(ime->detachDelegateWithIME(&first));
    EXPECT_TRUE(ime->detachDelegateWithIME(&second));
    ime->dispatchDeleteBackward();
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(IMEDispatcherTest, OnlyRegisteredDelegatesCanBeAttached) {
    RecordingDelegate loner(&log, "loner");
    // The delegate was never added, so attaching is refused and the text below has no receiver.
    EXPECT_FALSE(ime->attachDelegateWithIME(&loner));
    EXPECT_FALSE(ime->attachDelegateWithIME(nullptr));
    ime->dispatchInsertText("a", 1);
    EXPECT_TRUE(log.empty());
}

TEST_F(IMEDispatcherTest, KeyboardNoticesReachEveryRegisteredDelegateInOrder) {
    RecordingDelegate first(&log, "first");
    RecordingDelegate second(&log, "second");
    ime->addDelegate(&first);
    ime->addDelegate(&second);
    ime->addDelegate(&first);  // once only
    // Attaching does not change who gets the notices: both delegates still hear each one.
    ime->attachDelegateWithIME(&first);

    IMEKeyboardNotificationInfo info;
    info.end = Rect(0, 0, 800, 216);
    info.duration = 0.25f;
    ime->dispatchKeyboardWillShow(info);
    ime->dispatchKeyboardDidShow(info);
    ime->dispatchKeyboardWillHide(info);
    ime->dispatchKeyboardDidHide(info);
    EXPECT_EQ(log,
              (std::vector<std::string>{"first:willShow:216", "second:willShow:216", "first:didShow:216",
                                        "second:didShow:216", "first:willHide:216", "second:willHide:216",
                                        "first:didHide:216", "second:didHide:216"}));
}

TEST_F(IMEDispatcherTest, ADelegateMayUnregisterAnotherFromItsNotice) {
    RecordingDelegate first(&log, "first");
    RecordingDelegate second(&log, "second");
    ime->addDelegate(&first);
    ime->addDelegate(&second);
    // The removal happens while the dispatcher is walking its delegates. The second one comes
    // later in the walk and must be skipped, not called through a stale entry.
    first.onNotice = [&] { ime->removeDelegate(&second); };
    IMEKeyboardNotificationInfo info;
    ime->dispatchKeyboardWillShow(info);
    // The height is 0 because the info was left at its defaults.
    EXPECT_EQ(log, std::vector<std::string>{"first:willShow:0"});
}

TEST_F(IMEDispatcherTest, ADestroyedDelegateLeavesTheDispatcher) {
    {
        // No destructor of its own that unregisters: the base does it.
        class Bare : public IMEDelegate {
        public:
            explicit Bare(int* inserts) : _inserts(inserts) {}
            void insertText(const char*, size_t) override { ++*_inserts; }
            void deleteBackward() override {}

        private:
            int* _inserts;
        };
        int inserts = 0;
        // On the heap, so that the test decides when it dies.
        auto* bare = new Bare(&inserts);
        ime->addDelegate(bare);
        ime->attachDelegateWithIME(bare);
        ime->dispatchInsertText("a", 1);
        EXPECT_EQ(inserts, 1);
        // Deleted while both registered and attached: the dispatcher has to forget it in both
        // roles, which the two dispatches below exercise in turn.
        delete bare;
    }
    IMEKeyboardNotificationInfo info;
    ime->dispatchInsertText("a", 1);  // would reach freed memory otherwise
    ime->dispatchKeyboardDidHide(info);
    SUCCEED();
}
