// Offline queries (to come).
