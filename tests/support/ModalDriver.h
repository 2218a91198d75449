#pragma once
// Plays a person at the keyboard: each step waits until a modal window of its kind is on top,
// acts on it once, and waits for it to go away before the next step may act.

#include <gtest/gtest.h>

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

namespace tarnwick::testing {

class ModalDriver : public QObject {
public:
    struct Step {
        std::function<bool(QWidget*)> matches;
        std::function<void(QWidget*)> act;
    };

    ModalDriver() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start();
    }

    // Acts on the next modal window of type T.
    template <typename T>
    void Then(std::function<void(T*)> act) {
        m_steps.push_back({[](QWidget* widget) { return qobject_cast<T*>(widget) != nullptr; },
                           [act](QWidget* widget) { act(qobject_cast<T*>(widget)); }});
    }

    bool Done() const { return m_steps.empty(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            m_acted.removeAll(static_cast<QWidget*>(watched));
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    void Tick() {
        // A window acted on stays skipped until it has been hidden, even under a box it opened.
        m_acted.removeIf([](const QPointer<QWidget>& w) { return !w; });
        QWidget* top = QApplication::activeModalWidget();
        if (m_steps.empty() || !top || !top->isVisible() || m_acted.contains(top)) return;
        if (!m_steps.front().matches(top)) return;
        m_acted.append(top);
        top->installEventFilter(this);
        // Acted on from a timer of its own: a modal loop the act opens must not hold up this one.
        QTimer::singleShot(0, top, [top, act = m_steps.front().act] { act(top); });
        m_steps.pop_front();
    }

    QTimer m_timer;
    std::deque<Step> m_steps;
    QList<QPointer<QWidget>> m_acted;
};

// Clicks the dialog's button whose text (without its mnemonic '&') is text.
inline void Press(QWidget* dialog, const QString& text) {
    for (auto* button : dialog->findChildren<QPushButton*>()) {
        if (button->text().remove('&') == text) return button->click();
    }
    ADD_FAILURE() << "no button " << text.toStdString();
}

}  // namespace tarnwick::testing
