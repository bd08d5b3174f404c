#pragma once
// Chest straps over Bluetooth Low Energy with Qt Bluetooth: the search for straps nearby and
// the connection to one, passing on its notifications as they come. Nothing here decodes or
// times anything (that is the window-free strap code); tests never create these objects,
// since the machines they run on have no adapter, and give the window a fake instead.
#include "acquisition/StrapLink.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QElapsedTimer>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QObject>
#include <QPointer>

#include <deque>
#include <memory>

class TQtStrapDiscovery : public QObject, public TStrapDiscovery {
  Q_OBJECT
public:
  explicit TQtStrapDiscovery(QObject* Parent = nullptr);
  bool AdapterPresent() const override;
  void Start(std::function<void(const TFoundStrap&)> Found,
             std::function<void(const std::string&)> Finished) override;
  void Stop() override;
  std::unique_ptr<TStrapLink> Connect(const std::string& Address) override;

private:
  QBluetoothDeviceDiscoveryAgent* FAgent = nullptr;
};

class TQtStrapLink : public QObject, public TStrapLink {
  Q_OBJECT
public:
  explicit TQtStrapLink(const std::string& Address);
  ~TQtStrapLink() override;
  bool Open() override;
  void Close() override;
  bool NextEvent(TCaptureEvent& Event) override;
  bool Ended() const override { return FEnded && FEvents.empty(); }
  std::optional<TStrapKind> Kind() const override { return FKind; }
  std::string Failure() const override { return FFailure; }

private:
  void ServicesFound();
  // Subscribes to what the strap offers once a service's details are known.
  void ServiceReady(QLowEnergyService* Service);
  void Push(TCaptureEvent::TKind Kind, const QBluetoothUuid& Uuid = {},
            const QByteArray& Payload = {});

  std::string FAddress;
  QPointer<QLowEnergyController> FController;
  std::unique_ptr<QLowEnergyService> FHeartRate, FBattery, FEcg;
  QElapsedTimer FClock;
  std::deque<TCaptureEvent> FEvents;
  std::optional<TStrapKind> FKind;
  std::string FFailure;
  bool FEnded = false;
  bool FWasConnected = false;
  bool FClosing = false;
};
