// The live poller: while on, a repeating timer on the main event loop asks the delegate to
// bring the preview up to date, first at once and then every "vltLivePollingSpeed" seconds.
#include "VLTiPhotoCommunicator.h"

#include "VLTCommunicatorDelegate.h"
#include "VLTUserDefaults.h"

#include <QCoreApplication>
#include <cmath>

bool VLTiPhotoCommunicator::livePollerState() const {
  return _defaults.boolForKey(kVLTDefaultsLivePollerState);
}

void VLTiPhotoCommunicator::setLivePollerState(bool on) {
  _defaults.setObject(kVLTDefaultsLivePollerState, on);
  _defaults.synchronize();
  if (on && !_iPhotoPoller) {
    _startPollerTimer();
  } else if (!on && _iPhotoPoller) {
    _iPhotoPoller.reset();
  }
}

void VLTiPhotoCommunicator::_startPollerTimer() {
  const double interval = _defaults.doubleForKey(kVLTDefaultsLivePollingSpeed);
  _iPhotoPoller = std::make_unique<QTimer>();
  // An interval of zero or less fires once, as a run-loop timer would; the value is otherwise
  // used as stored.
  _iPhotoPoller->setSingleShot(!(interval > 0));
  _iPhotoPoller->setInterval(interval > 0 ? static_cast<int>(std::lround(interval * 1000.0)) : 0);
  connect(_iPhotoPoller.get(), &QTimer::timeout, this, &VLTiPhotoCommunicator::VLTiPhotoPoller);
  _iPhotoPoller->start();
  // The first tick is now, not one interval from now; dropped with the timer if it is turned
  // off before the event loop gets to it.
  QTimer::singleShot(0, _iPhotoPoller.get(), [this] { VLTiPhotoPoller(); });
}

void VLTiPhotoCommunicator::_defaultsValueChanged(const QString& key) {
  if (key != kVLTDefaultsLivePollingSpeed || !_iPhotoPoller) return;
  _iPhotoPoller.reset();
  _startPollerTimer();
}

void VLTiPhotoCommunicator::VLTiPhotoPoller() {
  if (_delegate) _delegate->updateCurrentiPhotoPicture(QCoreApplication::instance());
}
