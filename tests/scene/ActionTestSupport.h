#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "ember/scene/ActionInstant.h"
#include "ember/scene/ActionInterval.h"
#include "ember/scene/ActionManager.h"
#include "ember/scene/Node.h"
#include "tests/support/DirectorTestSupport.h"

namespace ember::test {

using EventLog = std::vector<std::string>;

inline std::string progressText(float t) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", static_cast<double>(t));
    return text;
}

// An interval action that logs its starts, updates (as "name progress") and stops.
class ProbeInterval : public ActionInterval {
public:
    static ProbeInterval* create(const std::string& name, float duration, EventLog* log) {
        auto* probe = new (std::nothrow) ProbeInterval(name, log);
        probe->initWithDuration(duration);
        probe->autorelease();
        return probe;
    }
    ProbeInterval* clone() const override { return create(_name, _duration, _log); }
    ProbeInterval* reverse() const override { return create(_name + "'", _duration, _log); }
    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        _log->push_back(_name + " start");
    }
    void stop() override {
        _log->push_back(_name + " stop");
        ActionInterval::stop();
    }
    void update(float t) override { _log->push_back(_name + " " + progressText(t)); }

private:
    ProbeInterval(const std::string& name, EventLog* log) : _name(name), _log(log) {}
    std::string _name;
    EventLog* _log;
};

// An instant action that logs its updates as "name!".
class ProbeInstant : public ActionInstant {
public:
    static ProbeInstant* create(const std::string& name, EventLog* log) {
        auto* probe = new (std::nothrow) ProbeInstant(name, log);
        probe->autorelease();
        return probe;
    }
    ProbeInstant* clone() const override { return create(_name, _log); }
    ProbeInstant* reverse() const override { return create(_name + "'", _log); }
    void update(float) override { _log->push_back(_name + "!"); }

private:
    ProbeInstant(const std::string& name, EventLog* log) : _name(name), _log(log) {}
    std::string _name;
    EventLog* _log;
};

// A fresh director (and so a fresh action manager) per test. Nodes made through makeNode have their
// actions stopped at the end, so that no entry keeps a node (and the node the manager) alive.
class ActionFixture : public DirectorFixture {
protected:
    void TearDown() override {
        for (Node* node : _nodes) {
            node->stopAllActions();
            node->release();
        }
        _nodes.clear();
        DirectorFixture::TearDown();
    }

    // A running node (as in a running scene), kept until the test ends.
    Node* makeNode(bool running = true) {
        Node* node = Node::create();
        node->retain();
        _nodes.push_back(node);
        if (running) node->onEnter();
        return node;
    }

    ActionManager* manager() { return director->getActionManager(); }

    // Starts the action on the node and steps it once per time step, as the manager does.
    static void runDirectly(Action* action, Node* node, const std::vector<float>& steps) {
        action->startWithTarget(node);
        for (float dt : steps) action->step(dt);
    }

private:
    std::vector<Node*> _nodes;
};

}  // namespace ember::test
