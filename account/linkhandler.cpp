/*
 * Event filter for a QLabel that holds an HTML link: a left press takes the first href value out
 * of the label's text and passes it to Quorvin::openUrl.
 */
#include "account/linkhandler.h"

#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QUrl>

#include "widgets/userdialogs.h"

LinkHandler::LinkHandler(QObject *parent)
    : QObject(parent)
{
}

bool LinkHandler::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *press = static_cast<QMouseEvent *>(event);
        auto *label = qobject_cast<QLabel *>(watched);
        if (label && (press->buttons() & Qt::LeftButton)) {
            static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
            const QRegularExpressionMatch match = href.match(label->text());
            if (match.hasMatch())
                Quorvin::openUrl(QUrl(match.captured(1)));
            // Returning true consumes the press even when no href matched, so the label itself
            // never handles a left press.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
