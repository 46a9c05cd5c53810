#pragma once

#include <QStringList>

// Root writes into any folder, so a refusal only shows for another user: while this lives, a
// test run as root (as CI runs) acts as nobody (65534), to whom the given paths are handed
// first. Run as anyone else, nothing changes. Unix only.
class AsAnotherUser
{
public:
    explicit AsAnotherUser(const QStringList &handOver = {});
    ~AsAnotherUser();
    AsAnotherUser(const AsAnotherUser &) = delete;
    AsAnotherUser &operator=(const AsAnotherUser &) = delete;

    // Not acting as root: what the test checks is what a user sees.
    bool ok() const;

private:
    bool m_switched = false;
};
