#pragma once

class AppServices;
class QWidget;

// The Privacy and storage and the Updates pages of the settings content, each with its view-model
// over the application's services; the page owns its view-model. Built afresh each time the
// settings content selects their tab.
QWidget* makePrivacyStoragePage(AppServices& services);
QWidget* makeUpdatesPage(AppServices& services);
