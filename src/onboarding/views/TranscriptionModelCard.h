#pragma once

#include "onboarding/ModelDownloadStatus.h"
#include "ui/Appearance.h"

#include <QWidget>

class KitLabel;
class QAbstractButton;
class QLabel;
class QProgressBar;
class QStackedWidget;
class StatusBadge;

// The "Transcription Model" card of the welcome screen: the model's status in its tile, line
// and badge, and a strip below that says the download is pending, shows its progress, says the
// model is ready, or offers "Retry Download".
class TranscriptionModelCard : public QWidget {
    Q_OBJECT

public:
    explicit TranscriptionModelCard(QWidget* parent = nullptr);

    void setState(ModelDownloadStatus status, const QString& statusLine, double progress, const QString& percentText);
    ModelDownloadStatus status() const { return m_status; }
    QString statusLine() const;
    QAbstractButton* retryButton() const { return m_retry; }

signals:
    void retryRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QColor statusColor(Appearance appearance) const;
    void refreshColours();

    ModelDownloadStatus m_status = ModelDownloadStatus::pending;
    KitLabel* m_line;
    StatusBadge* m_badge;
    QStackedWidget* m_strips;
    QWidget* m_pendingStrip;
    QWidget* m_progressStrip;
    QProgressBar* m_progressBar;
    QLabel* m_percent;
    QWidget* m_readyStrip;
    QAbstractButton* m_retry;
};
