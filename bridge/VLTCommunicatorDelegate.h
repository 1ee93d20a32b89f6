// What the communicator calls upwards: the application's preview update. The application
// delegate implements it; tests provide their own.
#pragma once

class QObject;

class VLTCommunicatorDelegate {
 public:
  virtual ~VLTCommunicatorDelegate() = default;
  // Brings the preview of the library's selection up to date; `sender` is the application
  // object for a poller tick, nothing for a launch of the library application.
  virtual void updateCurrentiPhotoPicture(QObject* sender) = 0;
};
