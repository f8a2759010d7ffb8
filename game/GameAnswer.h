#pragma once

namespace ember {
class Node;
class Ref;
}  // namespace ember

// The answer of one of the game's boards (a panel, a toast, a board of buttons). A board is put up,
// waits for its answer and answers once: from the moment it answers none of its buttons acts and no
// other answer is taken, whatever frame or finger the next tap comes on, until it is put up again.
// Its slide away takes time and a tap is quicker, so what is still drawn of it decides nothing.
// Every button of a board asks here first.
class GameAnswer {
public:
    // The board is up on this node and waits: a new node each time, or the same one shown again.
    // Buttons of a node put up before are done.
    void open(const ember::Node* board);
    // The board answered by itself (its time ran out, the game took it down).
    void close() { _open = false; }
    bool isOpen() const { return _open; }

    // Whether the sender, a button, may act now without answering (a pack of the coin panel): the
    // board waits and the sender is one of its buttons, in a scene that no other covers or replaces.
    // A call without a sender is the game's own and counts as the board's.
    bool lets(const ember::Ref* sender) const;
    // Takes the board's answer: true once, for a button that `lets` lets, and from then on none.
    bool take(const ember::Ref* sender);

    // Whether the sender lies in the node (a call without a sender counts as the node's).
    static bool isPartOf(const ember::Ref* sender, const ember::Node* board);

private:
    // Compared only: the node may be gone when a button of another asks.
    const ember::Node* _board = nullptr;
    bool _open = false;
};
