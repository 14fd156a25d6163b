// Widget tests: answering a modal dialog the program runs itself (not through MsgBox::Exec) once it shows.
#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <functional>

// Runs `answer` on the next modal dialog of type T as soon as it is shown.
template <typename T> void AnswerNextDialog(std::function<void(T *)> answer)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(d);
        }
    });
    timer->start();
}
