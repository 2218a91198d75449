#pragma once
// Plays a person at the keyboard: each step waits until a modal window of its kind is on top,
// acts on it once, and waits for it to go away before the next step may act.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

namespace tarnwick::testing {

class ModalDriver {
public:
    using Step = std::function<bool(QWidget*)>;  // false: not this step's window yet

    ModalDriver() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start();
    }

    // Acts on the next modal window of type T.
    template <typename T>
    void Then(std::function<void(T*)> act) {
        m_steps.push_back([act](QWidget* widget) {
            auto* typed = qobject_cast<T*>(widget);
            if (!typed) return false;
            act(typed);
            return true;
        });
    }

    bool Done() const { return m_steps.empty(); }

private:
    void Tick() {
        if (m_acted && m_acted->isVisible()) return;
        m_acted = nullptr;
        QWidget* top = QApplication::activeModalWidget();
        if (m_steps.empty() || !top || !top->isVisible()) return;
        if (m_steps.front()(top)) {
            m_acted = top;
            m_steps.pop_front();
        }
    }

    QTimer m_timer;
    std::deque<Step> m_steps;
    QWidget* m_acted = nullptr;
};

}  // namespace tarnwick::testing
