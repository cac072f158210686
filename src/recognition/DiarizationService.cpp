/*
 * Collects the distinct "Speaker N" labels of a transcript with one regular-expression scan,
 * keeping the order of first appearance.
 */
#include "recognition/DiarizationService.h"

#include <QRegularExpression>
#include <QSet>

QStringList DiarizationService::speakerLabels(const QString& transcript)
{
    static const QRegularExpression label(QStringLiteral("Speaker \\d+"));
    QStringList labels;
    QSet<QString> seen;
    if (!label.isValid())
        return labels;
    for (QRegularExpressionMatchIterator it = label.globalMatch(transcript); it.hasNext();) {
        const QString text = it.next().captured(0);
        // The set catches repeats and the list keeps order, so "Speaker 2 … Speaker 1 … Speaker 2"
        // gives [Speaker 2, Speaker 1].
        if (!seen.contains(text)) {
            seen.insert(text);
            labels.append(text);
        }
    }
    return labels;
}
