#pragma once

// Answers the message boxes that the code under test opens, so that a test
// never waits for a person. Each box is recorded as it was shown; the first
// boxes are answered with the given buttons, in order, and any box beyond
// them is recorded as unexpected and dismissed with its escape button.
//
//   BoxAnswerer answers({QMessageBox::Yes, QMessageBox::No});
//   form.showAtStart();
//   EXPECT_EQ(answers.boxes().size(), 2u);

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <utility>
#include <vector>

namespace fondrest::testing {

class BoxAnswerer {
public:
    struct Box {
        QString objectName;
        QString caption;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;  // button captions, in the box's order
        QString defaultButton; // caption of the default button, if any
        bool applicationModal = false;
        QRect frame; // where the box stood on the screen
        QRect buttonsFrame; // where its buttons stood, together
        Qt::TextFormat textFormat = Qt::AutoText;
        bool expected = true; // false: answered past the given list
    };

    explicit BoxAnswerer(std::vector<QMessageBox::StandardButton> answers = {})
        : m_answers(std::move(answers))
    {
        // Polling finds the box whichever event loop is showing it: a box
        // opened inside another box's loop, or from a timer tick.
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] { poll(); });
        m_poll.start(5);
    }

    // Called with each box seen, before it is answered: a test can change the
    // world while the program waits for the answer.
    void beforeEachAnswer(std::function<void(const Box&)> call) { m_beforeAnswer = std::move(call); }

    const std::vector<Box>& boxes() const { return m_boxes; }
    int unexpected() const
    {
        int n = 0;
        for (const Box& b : m_boxes)
            n += b.expected ? 0 : 1;
        return n;
    }

private:
    static constexpr const char* kAnswered = "fondrestTestAnswered";

    void poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->property(kAnswered).toBool())
            return;
        box->setProperty(kAnswered, true);

        Box seen;
        seen.objectName = box->objectName();
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        for (QAbstractButton* b : box->buttons())
            seen.buttons << b->text();
        if (box->defaultButton())
            seen.defaultButton = box->defaultButton()->text();
        seen.applicationModal = box->windowModality() == Qt::ApplicationModal;
        seen.frame = box->frameGeometry();
        for (QAbstractButton* b : box->buttons())
            seen.buttonsFrame |= QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
        seen.textFormat = box->textFormat();

        QAbstractButton* press = nullptr;
        if (m_next < m_answers.size()) {
            press = box->button(m_answers[m_next++]);
        } else {
            seen.expected = false;
            press = box->escapeButton();
        }
        m_boxes.push_back(seen);
        if (m_beforeAnswer)
            m_beforeAnswer(seen);
        // Answer from a fresh event so that the box's own loop is running.
        QTimer::singleShot(0, box, [box, press] {
            if (press)
                press->click();
            else
                box->reject();
        });
    }

    std::vector<QMessageBox::StandardButton> m_answers;
    std::size_t m_next = 0;
    std::vector<Box> m_boxes;
    std::function<void(const Box&)> m_beforeAnswer;
    QTimer m_poll;
};

} // namespace fondrest::testing
