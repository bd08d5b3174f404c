/*
 * Finds chest straps over Bluetooth Low Energy and turns one strap's traffic into a queue of timed
 * events. Discovery reports the devices that advertise a heart rate or ECG service and makes a
 * link from an address. In the link, Qt's signals drive the work: connecting starts service
 * discovery, each service found is asked for its details, and once these are known its
 * characteristics are subscribed to. Values then pass through Push into FEvents, which the owner
 * empties with NextEvent. After the first successful connection a lost one is retried until Close.
 */
#include "acquisition/gui/BluetoothStraps.h"

#include "acquisition/StrapProtocol.h"
#include "platform/QtText.h"

#include <QBluetoothLocalDevice>
#include <QLowEnergyCharacteristic>
#include <QLowEnergyDescriptor>
#include <QTimer>

namespace {

// The length is passed explicitly because a string_view need not end in a zero byte.
QBluetoothUuid UuidOf(std::string_view Text) {
  return QBluetoothUuid(QString::fromLatin1(Text.data(), qsizetype(Text.size())));
}

std::string UuidText(const QBluetoothUuid& Uuid) {
  return Uuid.toString(QUuid::WithoutBraces).toLower().toStdString();
}

// A lost connection is tried again this often.
constexpr int kReconnectMs = 2000;

} // namespace

TQtStrapDiscovery::TQtStrapDiscovery(QObject* Parent) : QObject(Parent) {}

bool TQtStrapDiscovery::AdapterPresent() const {
  return !QBluetoothLocalDevice::allDevices().isEmpty();
}

void TQtStrapDiscovery::Start(std::function<void(const TFoundStrap&)> Found,
                              std::function<void(const std::string&)> Finished) {
  // A search still running is dropped first, so its agent cannot go on reporting alongside the new
  // one.
  Stop();
  FAgent = new QBluetoothDeviceDiscoveryAgent(this);
  // In milliseconds, so the low energy search lasts 10 s.
  FAgent->setLowEnergyDiscoveryTimeout(10000);
  const QBluetoothUuid HeartRate = UuidOf(StrapUuid::HeartRateService);
  const QBluetoothUuid Ecg = UuidOf(StrapUuid::EcgService);
  connect(FAgent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
          [Found, HeartRate, Ecg](const QBluetoothDeviceInfo& Info) {
            const auto Services = Info.serviceUuids();
            // One of the two services is enough; a device that advertises neither is passed over.
            if (!Services.contains(HeartRate) && !Services.contains(Ecg))
              return;
            Found({FromQString(Info.name()), FromQString(Info.address().toString())});
          });
  // An empty string marks a search that ran to its end; the error handler below passes the error's
  // text instead.
  connect(FAgent, &QBluetoothDeviceDiscoveryAgent::finished, this,
          [Finished] { Finished(std::string()); });
  connect(FAgent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
          [this, Finished](QBluetoothDeviceDiscoveryAgent::Error) {
            Finished(FromQString(FAgent->errorString()));
          });
  FAgent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
}

void TQtStrapDiscovery::Stop() {
  if (FAgent) {
    FAgent->stop();
    // Deleted later rather than at once, since Stop may be called from a callback that the agent's
    // own signal is still running.
    FAgent->deleteLater();
    FAgent = nullptr;
  }
}

std::unique_ptr<TStrapLink> TQtStrapDiscovery::Connect(const std::string& Address) {
  return std::make_unique<TQtStrapLink>(Address);
}

TQtStrapLink::TQtStrapLink(const std::string& Address) : FAddress(Address) {}

TQtStrapLink::~TQtStrapLink() {
  Close();
}

// Only starts the attempt, so true does not mean connected: a first connection that fails shows
// later through Ended and Failure.
bool TQtStrapLink::Open() {
  QBluetoothDeviceInfo Info(QBluetoothAddress(ToQString(FAddress)), QString(), 0);
  Info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
  FController = QLowEnergyController::createCentral(Info, this);
  // Started once per Open and not on reconnecting, so event times keep rising across a gap in the
  // connection.
  FClock.start();
  connect(FController, &QLowEnergyController::connected, this, [this] {
    // The first connection queues no Connect event; only a return after a loss does.
    if (FWasConnected)
      Push(TCaptureEvent::TKind::Connect);
    FWasConnected = true;
    FController->discoverServices();
  });
  connect(FController, &QLowEnergyController::discoveryFinished, this,
          &TQtStrapLink::ServicesFound);
  connect(FController, &QLowEnergyController::disconnected, this, [this] {
    // Close itself causes a disconnect, which must neither be queued as a loss nor start a retry.
    if (FClosing)
      return;
    Push(TCaptureEvent::TKind::Disconnect);
    // Service objects do not outlive their connection; ServicesFound makes new ones after the next
    // discovery.
    FHeartRate.reset();
    FBattery.reset();
    FEcg.reset();
    // The strap may come back: try again until the window gives up.
    QTimer::singleShot(kReconnectMs, this, [this] {
      // Close may have run during the wait, leaving FController null.
      if (FController && !FClosing)
        FController->connectToDevice();
    });
  });
  connect(FController, &QLowEnergyController::errorOccurred, this,
          [this](QLowEnergyController::Error) {
            if (FWasConnected || FClosing)
              return; // a lost connection is tried again
            FFailure = FromQString(FController->errorString());
            FEnded = true;
          });
  FController->connectToDevice();
  return true;
}

void TQtStrapLink::ServicesFound() {
  auto Make = [this](std::string_view Uuid) {
    // Null when the strap lacks the service, so the pointer also tells whether the service is
    // offered.
    std::unique_ptr<QLowEnergyService> S(FController->createServiceObject(UuidOf(Uuid)));
    if (S) {
      QLowEnergyService* Raw = S.get();
      connect(Raw, &QLowEnergyService::stateChanged, this,
              [this, Raw](QLowEnergyService::ServiceState State) {
                if (State == QLowEnergyService::RemoteServiceDiscovered)
                  ServiceReady(Raw);
              });
      // Connected before discoverDetails, so that no state change or value is missed.
      connect(Raw, &QLowEnergyService::characteristicChanged, this,
              [this](const QLowEnergyCharacteristic& C, const QByteArray& Value) {
                Push(TCaptureEvent::TKind::Notification, C.uuid(), Value);
              });
      // Replies to a read are queued as notifications too, so the battery level read at the start
      // takes the same path as later changes.
      connect(Raw, &QLowEnergyService::characteristicRead, this,
              [this](const QLowEnergyCharacteristic& C, const QByteArray& Value) {
                Push(TCaptureEvent::TKind::Notification, C.uuid(), Value);
              });
      Raw->discoverDetails();
    }
    return S;
  };
  FEcg = Make(StrapUuid::EcgService);
  FHeartRate = Make(StrapUuid::HeartRateService);
  FBattery = Make(StrapUuid::BatteryService);
  // Decided at the first discovery and kept over reconnections. ECG wins when a strap offers both
  // services, and a battery service alone does not count.
  if (!FKind) {
    if (FEcg)
      FKind = TStrapKind::Ecg;
    else if (FHeartRate)
      FKind = TStrapKind::HeartRate;
    else {
      FFailure = "датчик не предоставляет ни службу пульса, ни службу ЭКГ";
      FEnded = true;
    }
  }
}

void TQtStrapLink::ServiceReady(QLowEnergyService* Service) {
  auto Subscribe = [Service](std::string_view Uuid, const QByteArray& How) {
    const QLowEnergyCharacteristic C = Service->characteristic(UuidOf(Uuid));
    const QLowEnergyDescriptor D =
        C.descriptor(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
    // A characteristic the strap lacks comes back invalid and is left unsubscribed; callers test
    // the returned object before using it.
    if (C.isValid() && D.isValid())
      Service->writeDescriptor(D, How);
    return C;
  };
  if (Service == FHeartRate.get()) {
    Subscribe(StrapUuid::HeartRateMeasurement, QLowEnergyCharacteristic::CCCDEnableNotification);
  } else if (Service == FBattery.get()) {
    const auto C =
        Subscribe(StrapUuid::BatteryLevel, QLowEnergyCharacteristic::CCCDEnableNotification);
    // Notifications come only when the strap sends them, so the present level is read once as
    // well.
    if (C.isValid())
      Service->readCharacteristic(C);
  } else if (Service == FEcg.get()) {
    // The control point is subscribed to with indications, which the receiver acknowledges, and
    // the data with plain notifications. Both subscriptions are requested before the start command
    // is written.
    const auto Control =
        Subscribe(StrapUuid::EcgControlPoint, QLowEnergyCharacteristic::CCCDEnableIndication);
    Subscribe(StrapUuid::EcgData, QLowEnergyCharacteristic::CCCDEnableNotification);
    const auto Start = StrapEcgStartCommand();
    if (Control.isValid())
      Service->writeCharacteristic(Control, QByteArray(reinterpret_cast<const char*>(Start.data()),
                                                       qsizetype(Start.size())));
  }
}

void TQtStrapLink::Push(TCaptureEvent::TKind Kind, const QBluetoothUuid& Uuid,
                        const QByteArray& Payload) {
  TCaptureEvent E;
  E.Kind = Kind;
  // Stamped on arrival, in seconds since Open: 1500 ms on the clock becomes 1.5.
  E.Seconds = FClock.elapsed() / 1000.0;
  if (Kind == TCaptureEvent::TKind::Notification) {
    E.Uuid = UuidText(Uuid);
    E.Payload.assign(Payload.begin(), Payload.end());
  }
  FEvents.push_back(std::move(E));
}

bool TQtStrapLink::NextEvent(TCaptureEvent& Event) {
  if (FEvents.empty())
    return false;
  Event = std::move(FEvents.front());
  FEvents.pop_front();
  return true;
}

void TQtStrapLink::Close() {
  // Makes a repeated call harmless, as when the destructor follows an explicit Close.
  if (!FController || FClosing)
    return;
  FClosing = true;
  // The control point can be looked up only once the service's details are discovered.
  if (FEcg && FEcg->state() == QLowEnergyService::RemoteServiceDiscovered) {
    const auto C = FEcg->characteristic(UuidOf(StrapUuid::EcgControlPoint));
    const auto Stop = StrapEcgStopCommand();
    if (C.isValid())
      FEcg->writeCharacteristic(
          C, QByteArray(reinterpret_cast<const char*>(Stop.data()), qsizetype(Stop.size())));
  }
  FHeartRate.reset();
  FBattery.reset();
  FEcg.reset();
  FController->disconnectFromDevice();
  FController->deleteLater();
  FController = nullptr;
  // Events already queued can still be taken: Ended stays false until FEvents is empty.
  FEnded = true;
}
