#pragma once

#include "Zelvorin/Core/Status.h"
#include "common.pb.h"

#include <QWidget>

namespace Zelvorin {

class AppData;
class ChannelFollower;
class EditMarks;
class SwitchButton;

// The LNA gain of one feed band: "Hi", "Md" and "Lo". Follows the controller; sends only the
// operator's pick, and puts the confirmed mode back when the controller refuses it.
class GainWidget : public QWidget
{
    Q_OBJECT

public:
    GainWidget(AppData& data, int band, QWidget* parent = nullptr);

    int band() const { return gainBand; }
    int mode() const { return confirmed; }

public slots:
    void onStreamsStarted();
    void onGainChanged(Zelvorin::GainBand band, Zelvorin::GainMode mode);
    void setGain(bool checked);

private:
    void showMode(int mode);
    // The mode could not be read: the buttons show so until it is read or announced.
    void markButtons(bool unread);
    // What the controller answered to the pick of `wanted`.
    void showAnswer(int wanted, const Core::Status& status, bool latest);

    AppData& data;
    ChannelFollower* follower = nullptr;
    EditMarks* edits = nullptr;
    int gainBand;
    int confirmed = GM_Medium;
    SwitchButton* hiButton = nullptr;
    SwitchButton* mdButton = nullptr;
    SwitchButton* loButton = nullptr;
};

} // namespace Zelvorin
