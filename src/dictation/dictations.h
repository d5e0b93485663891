#pragma once

#include "base/result.h"
#include "dictation/collaborators.h"

namespace voxlet::dictation {

// Starts dictations with the collaborators it was made with; the page, the shortcut and the
// command line all start one through it.
class Dictations {
public:
    explicit Dictations(Collaborators with) : m_with(with) {}
    Dictations(const Dictations&) = delete;
    Dictations& operator=(const Dictations&) = delete;

    // Starts a dictation talking to the service, recording within the account's allowance,
    // unless a guard refuses it (a microphone check under way, a result waiting in the dictation
    // state among them); a start while one runs does nothing.
    Status start();

    // What the dictations work with, for the feature's commands.
    [[nodiscard]] const Collaborators& collaborators() const { return m_with; }

private:
    Collaborators m_with;
};

} // namespace voxlet::dictation
